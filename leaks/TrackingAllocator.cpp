/*
 * Implements the tracking heap. Each tracked block is one malloc area holding a TTrackedHeader,
 * the caller's bytes and a footer, and its header is linked into a process-wide doubly linked list
 * under a spin lock. LeakAllocate decides per call whether to track: tracking must be on, the
 * thread must not hold the lock, and the thread must not be inside a TUntrackedAllocations scope.
 * LeakRelease recognises tracked blocks by the header magic, unlinks them and reports second frees
 * and overruns through the callbacks. StartLeakDetection reads the settings and switches tracking
 * on. EndLeakDetection switches it off, detaches the list and hands it to AnalyseDetachedBlocks
 * together with ReleaseTrackedBlock.
 */
#include "leaks/TrackingAllocator.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>

#include "leaks/LeakAnalysis.h"
#include "leaks/LeakSettings.h"

namespace {

// The live list: first and last block, the spin lock and its holder.
struct TLiveList {
  // The address of the first and last header, 0 when the list is empty. Links throughout are
  // 32-bit header addresses.
  std::atomic<std::uint32_t> First{0};
  std::atomic<std::uint32_t> Last{0};
  std::atomic<std::uint8_t> Lock{0};
  // Thread id of the lock's holder, 0 when the lock is free. The lock is not reentrant, so this id
  // lets the holding thread skip tracking and unlinking instead of waiting on itself.
  std::atomic<DWORD> Holder{0};
};

constinit TLiveList liveList;
constinit std::atomic<bool> tracking{false};
// Set once any block was tracked: until then no free looks for a header.
constinit std::atomic<bool> everTracked{false};
constinit std::atomic<std::uint8_t> flagsInEffect{0};
constinit TLeakCallbacks callbacks;
constinit std::atomic<bool> callbacksSet{false};

constexpr DWORD kLockRetryMs = 10;

// The threads inside a TUntrackedAllocations scope.
constexpr int kUntrackedSlots = 4;
// Each slot holds a thread id or 0. untrackedScopes counts the taken slots, so when no scope
// exists the check costs a single load.
constinit std::atomic<DWORD> untrackedThreads[kUntrackedSlots] = {};
constinit std::atomic<int> untrackedScopes{0};

bool ThreadUntracked() {
  if (untrackedScopes.load(std::memory_order_relaxed) == 0) return false;
  const DWORD self = GetCurrentThreadId();
  for (const auto& slot : untrackedThreads) {
    if (slot.load(std::memory_order_relaxed) == self) return true;
  }
  return false;
}

bool HoldsListLock() {
  return liveList.Holder.load(std::memory_order_relaxed) == GetCurrentThreadId();
}

bool TryLock() {
  std::uint8_t expected = 0;
  // Acquire pairs with the release in UnlockList, so the list changes of the previous holder are
  // visible.
  return liveList.Lock.compare_exchange_strong(expected, 1, std::memory_order_acquire);
}

// The first wait yields the processor once; a lock still held is tried again
// every kLockRetryMs.
void LockList() {
  if (!TryLock()) {
    Sleep(0);
    while (!TryLock()) Sleep(kLockRetryMs);
  }
  liveList.Holder.store(GetCurrentThreadId(), std::memory_order_relaxed);
}

void UnlockList() {
  // The holder is cleared before the lock is freed, so this store cannot overwrite the id of a
  // thread that takes the lock right after the release.
  liveList.Holder.store(0, std::memory_order_relaxed);
  liveList.Lock.store(0, std::memory_order_release);
}

TTrackedHeader* AsHeader(std::uint32_t address) {
  return reinterpret_cast<TTrackedHeader*>(static_cast<std::uintptr_t>(address));
}
std::uint32_t AddressOf(const TTrackedHeader* header) {
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(header));
}

void Append(TTrackedHeader* header) {
  LockList();
  const std::uint32_t last = liveList.Last.load(std::memory_order_relaxed);
  // New headers go to the tail, so the list stays in allocation order.
  header->Previous = last;
  header->Next = 0;
  if (last) {
    AsHeader(last)->Next = AddressOf(header);
  } else {
    liveList.First.store(AddressOf(header), std::memory_order_relaxed);
  }
  liveList.Last.store(AddressOf(header), std::memory_order_relaxed);
  UnlockList();
}

void Unlink(TTrackedHeader* header) {
  LockList();
  // With no Previous, First is changed only when it names this header. After the list was
  // detached, for example, First is 0 and stays 0.
  if (header->Previous) {
    AsHeader(header->Previous)->Next = header->Next;
  } else if (liveList.First.load(std::memory_order_relaxed) == AddressOf(header)) {
    liveList.First.store(header->Next, std::memory_order_relaxed);
  }
  if (header->Next) {
    AsHeader(header->Next)->Previous = header->Previous;
  } else if (liveList.Last.load(std::memory_order_relaxed) == AddressOf(header)) {
    liveList.Last.store(header->Previous, std::memory_order_relaxed);
  }
  header->Previous = header->Next = 0;
  UnlockList();
}

// The stack copy starts at the allocating operator's return address; the
// frame chain follows the saved frame pointers from that operator's frame
// outwards while each link points higher and stays below the stack base.
void CaptureStacks(TTrackedHeader& header, const void* frame) {
  std::memset(header.StackCopy, 0, sizeof header.StackCopy);
  std::memset(header.FrameChain, 0, sizeof header.FrameChain);
  std::uintptr_t base = 0;
  std::uintptr_t limit = 0;
  // The thread's stack bounds from its information block.
  asm("movl %%fs:4, %0" : "=r"(base));
  asm("movl %%fs:8, %0" : "=r"(limit));
  const auto start = reinterpret_cast<std::uintptr_t>(frame);
  // A frame outside the current stack leaves both copies zeroed rather than reading beyond the
  // stack.
  if (start < limit || start + 8 > base) return;
  // The copy starts just above the saved frame pointer, at the return address, and takes at most
  // 35 words without passing the base. A frame 20 bytes below the base, for example, leaves room
  // for 4 words.
  const std::size_t words =
      std::min<std::size_t>(kLeakStackWords, (base - (start + 4)) / sizeof(std::uint32_t));
  std::memcpy(header.StackCopy, reinterpret_cast<const void*>(start + 4), words * 4);
  std::uintptr_t link = start;
  for (std::size_t i = 0; i < kLeakStackWords; ++i) {
    const auto* frame = reinterpret_cast<const std::uint32_t*>(link);
    // frame[0] is the caller's saved frame pointer and frame[1] is the return address into the
    // caller.
    header.FrameChain[i] = frame[1];
    const std::uintptr_t next = frame[0];
    // The walk stops when a link does not climb the stack or would read past the base, which also
    // ends it at a zero link.
    if (next <= link || next + 8 > base) break;
    link = next;
  }
}

TTrackedHeader* HeaderOf(void* block) {
  return reinterpret_cast<TTrackedHeader*>(static_cast<char*>(block) - sizeof(TTrackedHeader));
}
TTrackedFooter* FooterOf(TTrackedHeader* header) {
  return reinterpret_cast<TTrackedFooter*>(reinterpret_cast<char*>(header + 1) + header->Size);
}

void* PlainAllocate(std::size_t size, std::size_t alignment) {
  // A zero-size request still gets a distinct non-null block, as operator new requires.
  if (alignment <= kHeapAlignment) return std::malloc(size ? size : 1);
  return _aligned_malloc(size ? size : 1, alignment);
}

// The alignment must match the one used at allocation, because blocks from _aligned_malloc must be
// freed with _aligned_free.
void PlainRelease(void* block, std::size_t alignment) {
  if (alignment <= kHeapAlignment) {
    std::free(block);
  } else {
    _aligned_free(block);
  }
}

void* TrackedAllocate(std::size_t size, std::size_t alignment, const void* frame) {
  // Over-aligned requests get `alignment` spare bytes so that the caller's bytes can move up to
  // the boundary, with the header always placed right before them.
  const std::size_t extra = alignment > kHeapAlignment ? alignment : 0;
  // The overflow is checked before the overhead is added, and too large a size gives null like a
  // failed malloc.
  if (size > SIZE_MAX - kTrackedOverhead - extra) return nullptr;
  auto* raw = static_cast<char*>(std::malloc(size + kTrackedOverhead + extra));
  if (!raw) return nullptr;
  char* data = raw + sizeof(TTrackedHeader);
  if (extra) {
    const auto at = reinterpret_cast<std::uintptr_t>(data);
    // Example: with alignment 32, when raw+304 ends in 0x1008 the remainder is 8, so data moves up
    // 24 bytes to 0x1020. The header then sits at raw+24, HeapOffset records 24, and
    // ReleaseTrackedBlock can find raw again.
    data = raw + sizeof(TTrackedHeader) + ((alignment - at % alignment) % alignment);
  }
  TTrackedHeader* header = HeaderOf(data);
  header->State = tsLive;
  header->Kind = tkData;
  header->Size = static_cast<std::uint32_t>(size);
  header->HeapOffset = static_cast<std::uint16_t>(reinterpret_cast<char*>(header) - raw);
  std::memset(header->Reserved, 0, sizeof header->Reserved);
  CaptureStacks(*header, frame);
  // The magic is written only after the header is complete; LeakRelease relies on it to tell a
  // tracked block from a plain one.
  header->MagicOrCount = kTrackedBlockMagic;
  *FooterOf(header) = TTrackedFooter{kTrackedBlockMagic, 0};
  // The flag is set before the block is linked or returned, so any later free of it looks for a
  // header.
  everTracked.store(true, std::memory_order_relaxed);
  Append(header);
  return data;
}

void ShowLeakMessage(const std::string& text, const char* title) {
  MessageBoxA(nullptr, text.c_str(), title, MB_OK | MB_ICONERROR | MB_TASKMODAL);
}

}  // namespace

void ReleaseTrackedBlock(TTrackedHeader* header) {
  // Frees the heap block itself, found through HeapOffset. This uses free even for over-aligned
  // requests, because TrackedAllocate always takes the block from malloc.
  std::free(reinterpret_cast<char*>(header) - header->HeapOffset);
}

void* LeakAllocate(std::size_t size, std::size_t alignment, const void* frame) noexcept {
  // An allocation made while holding the list lock must not reach Append, which would wait on the
  // lock this thread already holds.
  if (tracking.load(std::memory_order_relaxed) && !HoldsListLock() && !ThreadUntracked()) {
    return TrackedAllocate(size, alignment, frame);
  }
  return PlainAllocate(size, alignment);
}

void LeakRelease(void* block, std::size_t alignment, TAddress caller) noexcept {
  if (!block) return;
  TTrackedHeader* header = HeaderOf(block);
  // Until any block has been tracked, every block is plain, and its header area is never read.
  if (!everTracked.load(std::memory_order_relaxed) || header->MagicOrCount != kTrackedBlockMagic) {
    PlainRelease(block, alignment);
    return;
  }
  // State is marked freed before any check, so a later free of the same block is seen as a second
  // free.
  const bool freedBefore = header->State == tsFreed;
  header->State = tsFreed;
  const bool damaged = FooterOf(header)->Magic != kTrackedBlockMagic;
  // A second free skips Unlink because the block is already unlinked. A free made while this
  // thread holds the lock also skips it, since Unlink would wait on that lock.
  if (!freedBefore && !HoldsListLock()) Unlink(header);
  const bool check = flagsInEffect.load(std::memory_order_relaxed) & LeakCheckBlocks;
  // Without LeakCheckBlocks or callbacks, a block with a damaged footer is released normally and a
  // second free is silently ignored.
  if (check && callbacksSet.load(std::memory_order_acquire)) {
    if (freedBefore) {
      if (callbacks.MultiFree) callbacks.MultiFree(caller);
      return;
    }
    if (damaged) {
      if (callbacks.Overrun) callbacks.Overrun(caller);
      return;
    }
  }
  // A block given back once already belongs to the heap again: a second
  // free would damage the heap.
  if (freedBefore) return;
  ReleaseTrackedBlock(header);
}

// Takes the first free slot by compare-exchange. When all four slots are taken, slot_ stays -1 and
// the thread remains tracked.
TUntrackedAllocations::TUntrackedAllocations() noexcept {
  const DWORD self = GetCurrentThreadId();
  for (int i = 0; i < kUntrackedSlots; ++i) {
    DWORD expected = 0;
    if (untrackedThreads[i].compare_exchange_strong(expected, self)) {
      slot_ = i;
      ++untrackedScopes;
      return;
    }
  }
}

TUntrackedAllocations::~TUntrackedAllocations() {
  if (slot_ < 0) return;
  untrackedThreads[slot_].store(0);
  --untrackedScopes;
}

bool LeakTrackingOn() noexcept {
  return tracking.load();
}

std::uint8_t LeakFlagsInEffect() noexcept {
  return flagsInEffect.load();
}

void SetLeakCallbacks(const TLeakCallbacks& given) noexcept {
  // callbacksSet is cleared while the struct is overwritten, so a release on another thread never
  // uses a half-copied set.
  callbacksSet.store(false);
  callbacks = given;
  callbacksSet.store(true, std::memory_order_release);
}

void ClearLeakCallbacks() noexcept {
  callbacksSet.store(false);
}

void SwitchLeakTracking(bool on, std::uint8_t flags) noexcept {
  flagsInEffect.store(flags);
  tracking.store(on);
}

void StartLeakDetection(void* module, void (*prepare)() noexcept) noexcept {
  try {
    const TLeakSettings settings = ReadLeakSettings(static_cast<HMODULE>(module));
    if (!(settings.Flags & LeakDetectionOn)) return;
    if (settings.SharedRuntime) {
      ShowLeakMessage(SharedRuntimeMessage(static_cast<HMODULE>(module)), "Error");
      return;
    }
    // prepare runs before tracking starts, so anything it allocates is plain and never reported.
    if (prepare) prepare();
    LockList();
    // The list is emptied under the lock, so headers from an earlier session are forgotten.
    liveList.First = 0;
    liveList.Last = 0;
    UnlockList();
    callbacksSet.store(false);
    SwitchLeakTracking(true, settings.Flags);
  } catch (...) {
    ShowLeakMessage("Error in ELeaks Initialization.", "Error");
  }
}

void AnalyseLiveBlocks() noexcept {
  LockList();
  // Detaching under the lock lets the analysis walk the blocks without holding it.
  TTrackedHeader* first = AsHeader(liveList.First.exchange(0));
  liveList.Last = 0;
  UnlockList();
  if (!first) return;
  TLeakCallbacks given;
  // Without callbacks the analysis gets the default set with every pointer null, so no report is
  // made.
  if (callbacksSet.load(std::memory_order_acquire)) given = callbacks;
  AnalyseDetachedBlocks(first, flagsInEffect.load(), given, &ReleaseTrackedBlock, &ShowLeakMessage);
}

void EndLeakDetection() noexcept {
  if (!tracking.load()) return;
  try {
    // Tracking is switched off first, so the analysis's own allocations are plain blocks and never
    // join the list.
    tracking.store(false);
    AnalyseLiveBlocks();
  } catch (...) {
    ShowLeakMessage("Error in ELeaks Finalization.", "Error");
  }
  // DeleteSavedOptions runs even when the analysis threw.
  if (callbacksSet.load() && callbacks.DeleteSavedOptions) callbacks.DeleteSavedOptions();
  callbacksSet.store(false);
}
