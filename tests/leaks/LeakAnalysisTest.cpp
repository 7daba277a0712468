// The tracking allocator and the analysis in this process, through the
// allocator's own entry points (this program's operator new stays its own).
#include <gtest/gtest.h>

#include <windows.h>

#include <malloc.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "leaks/LeakAnalysis.h"
#include "leaks/TrackingAllocator.h"

namespace {

struct TRecordedLeak {
  std::string Type;
  std::uint32_t Size;
  std::uint32_t Count;
};
std::vector<TRecordedLeak> recorded;

void RecordLeak(const char* type, std::uint32_t size, std::uint32_t count, const std::uint32_t*) {
  recorded.push_back({type, size, count});
}

[[gnu::noinline]] void* AllocateHere(std::size_t size) {
  return LeakAllocate(size, kHeapAlignment, __builtin_frame_address(0));
}

// Whether the C runtime's heap holds `address` in a block in use.
bool HeapBlockInUse(const void* address) {
  const HANDLE heap = reinterpret_cast<HANDLE>(_get_heap_handle());
  PROCESS_HEAP_ENTRY entry{};
  bool inUse = false;
  HeapLock(heap);
  while (HeapWalk(heap, &entry)) {
    const auto* from = static_cast<const char*>(entry.lpData);
    if (from <= address && address < from + entry.cbData) {
      inUse = entry.wFlags & PROCESS_HEAP_ENTRY_BUSY;
      break;
    }
  }
  HeapUnlock(heap);
  return inUse;
}

TEST(LeakAnalysis, FreeAtEnd_GivesTheLeakedBlocksBackOnlyWhenAsked) {
  for (const bool freeAtEnd : {false, true}) {
    SCOPED_TRACE(freeAtEnd ? "LeakFreeAtEnd" : "kept");
    recorded.clear();
    const std::uint8_t flags = LeakDetectionOn | (freeAtEnd ? LeakFreeAtEnd : 0);
    TLeakCallbacks callbacks;
    callbacks.AddLeak = &RecordLeak;
    SetLeakCallbacks(callbacks);
    SwitchLeakTracking(true, flags);
    void* leaked = AllocateHere(40);
    void* freed = AllocateHere(24);
    LeakRelease(freed, kHeapAlignment, 0);
    SwitchLeakTracking(false, flags);
    const void* heapBlock = static_cast<const char*>(leaked) - 304;
    ASSERT_TRUE(HeapBlockInUse(heapBlock));
    AnalyseLiveBlocks();
    ClearLeakCallbacks();
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0].Type, "Data");
    EXPECT_EQ(recorded[0].Size, 40u);
    EXPECT_EQ(recorded[0].Count, 1u);
    EXPECT_EQ(HeapBlockInUse(heapBlock), !freeAtEnd);
    if (!freeAtEnd) std::free(const_cast<void*>(heapBlock));
  }
}

// A block the heap gave before tracking started carries no header: it is
// given back unchanged, and no block of the live list is touched.
TEST(LeakAnalysis, BlockFromBeforeTheStart_PassesThrough) {
  void* before = std::malloc(64);
  recorded.clear();
  TLeakCallbacks callbacks;
  callbacks.AddLeak = &RecordLeak;
  SetLeakCallbacks(callbacks);
  SwitchLeakTracking(true, LeakDetectionOn | LeakCheckBlocks | LeakFreeAtEnd);
  void* tracked = AllocateHere(16);
  LeakRelease(before, kHeapAlignment, 0);
  EXPECT_FALSE(HeapBlockInUse(before));
  SwitchLeakTracking(false, LeakDetectionOn | LeakFreeAtEnd);
  AnalyseLiveBlocks();
  ClearLeakCallbacks();
  ASSERT_EQ(recorded.size(), 1u);
  EXPECT_EQ(recorded[0].Size, 16u);
  EXPECT_FALSE(HeapBlockInUse(static_cast<char*>(tracked) - 304));
}

// Over-aligned blocks keep their alignment and their header.
TEST(LeakAnalysis, OverAlignedBlocks_KeepTheirAlignment) {
  SwitchLeakTracking(true, LeakDetectionOn);
  for (std::size_t alignment : {16u, 64u, 4096u}) {
    SCOPED_TRACE(alignment);
    void* block = LeakAllocate(100, alignment, __builtin_frame_address(0));
    ASSERT_TRUE(block);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % alignment, 0u);
    LeakRelease(block, alignment, 0);
  }
  SwitchLeakTracking(false, 0);
  recorded.clear();
  AnalyseLiveBlocks();
  EXPECT_TRUE(recorded.empty());
}

// With LeakHideKnown the facets of the program's global locale, which the
// C++ runtime keeps to the end, leave the report; the program's own objects
// and data stay.
TEST(LeakAnalysis, KnownRuntimeLeaks_AreTheFacetsOfTheGlobalLocale) {
  const struct {
    const char* ClassName;
    bool Removed;
  } cases[] = {
      {"std::ctype<char>", true},
      {"std::__cxx11::numpunct<char>", true},
      {"std::codecvt<wchar_t, char, int>", true},
      {"TLeakyWidget", false},
      {"std::vector<int>", false},
      {"", false},  // data
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ClassName);
    TTrackedHeader header{};
    std::vector<TLeakBlock> blocks{{&header, c.ClassName}};
    PurgeKnownLeaks(blocks);
    EXPECT_EQ(header.State == tsRemoved, c.Removed);
  }
}

}  // namespace
