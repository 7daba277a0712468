/*
 * Analyses the chain of tracked blocks still live at the module's end. It copies the chain into a
 * vector and labels objects by class. It then runs the report steps in a fixed order; each step
 * marks headers tsRemoved rather than erasing them, so later steps skip them through Live. All
 * memory is read through one TPageStateCache. The flags decide whether known leaks are hidden,
 * children are grouped and blocks are given back at the end.
 */
#include "leaks/LeakAnalysis.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <unordered_map>

#include "leaks/KnownLeaks.h"
#include "leaks/PageStateCache.h"
#include "snapshot/ESnapshotObjectClass.h"
#include "x86/EHookInstructionLength.h"
#include "x86/EStackCallForms.h"

namespace {

constexpr char kOtherManagerText[] =
    "The application contains some memory leaks but it's impossible to show them because another "
    "Memory Manager has already freed them.\r\n"
    "We recommend that the engine's allocator be the only one that replaces operator new and "
    "delete in this module.";

// How far after the call that allocated an object the call of its
// constructor is looked for.
constexpr std::size_t kConstructorCallWindow = 64;
// CALL rel32, the form whose address NextDirectCall returns.
constexpr std::uint8_t kDirectCall = 0xE8;

// The test that a class's type record lies in committed image memory.
bool InsideImage(TAddress address) {
  MEMORY_BASIC_INFORMATION region{};
  return VirtualQuery(reinterpret_cast<const void*>(static_cast<std::uintptr_t>(address)), &region,
                      sizeof region) &&
         region.Type == MEM_IMAGE && region.State == MEM_COMMIT;
}

bool Live(const TLeakBlock& block) {
  return block.Header->State == tsLive;
}

TAddress DataOf(const TTrackedHeader* header) {
  return static_cast<TAddress>(reinterpret_cast<std::uintptr_t>(header + 1));
}

// The call that follows the one at `call` within a short window: for the
// call that allocated an object, the call of its constructor.
TAddress NextDirectCall(TAddress call, const TMemoryReader& memory) {
  // The 16 spare bytes let an instruction that starts near the window's end be decoded in full.
  std::uint8_t code[kConstructorCallWindow + 16] = {};
  const std::size_t available = memory.Read(call, code, sizeof code);
  std::size_t at = 0;
  bool first = true;
  while (at < kConstructorCallWindow && at < available) {
    const TInstruction instruction = DecodeInstruction(code + at, available - at);
    if (instruction.Status != TDecodeStatus::kDecoded || instruction.Length == 0) return 0;
    // The first instruction is skipped because it is the allocating call itself.
    if (!first && code[at] == kDirectCall) return call + static_cast<TAddress>(at);
    // A return or jump ends the routine's straight path.
    if (code[at] == 0xC3 || code[at] == 0xC2 || code[at] == 0xE9 || code[at] == 0xEB) return 0;
    first = false;
    at += instruction.Length;
  }
  return 0;
}

void ReplaceFirst(std::uint32_t* stack, TAddress from, TAddress to) {
  if (stack[0] == from) stack[0] = to;
}

// The object's stack starts at the call of its constructor, where the
// blocks its constructor allocates find it.
void CutAtConstructor(TTrackedHeader& header, const TMemoryReader& memory) {
  // After PurgeStack, the top word is the allocating call's address.
  const TAddress allocation = header.StackCopy[0];
  if (!allocation) return;
  const TAddress constructor = NextDirectCall(allocation, memory);
  if (!constructor) return;
  ReplaceFirst(header.StackCopy, allocation, constructor);
  // The frame chain is changed only if it starts at the same call.
  ReplaceFirst(header.FrameChain, allocation, constructor);
}

bool StackEmpty(const std::uint32_t* stack) {
  return stack[0] == 0;
}

// Positions 1 to 34 of `stack` hold `a` followed by `b`.
bool HoldsPair(const std::uint32_t* stack, std::uint32_t a, std::uint32_t b) {
  // Position 0 is skipped because it holds the child's own allocating call, not a caller.
  for (std::size_t i = 1; i + 1 < kLeakStackWords; ++i) {
    if (stack[i] == a && stack[i + 1] == b) return true;
  }
  return false;
}

bool IsChildOf(const TTrackedHeader& child, const TTrackedHeader& object) {
  // A child's stack holds the object's first two calls in a row. For example, an object stack [C,
  // D, …] and a child stack [A, C, D, …] match at position 1.
  if (object.StackCopy[0] && object.StackCopy[1] &&
      HoldsPair(child.StackCopy, object.StackCopy[0], object.StackCopy[1])) {
    return true;
  }
  return object.StackCopy[0] && object.StackCopy[0] == object.FrameChain[0] &&
         object.FrameChain[1] &&
         HoldsPair(child.FrameChain, object.FrameChain[0], object.FrameChain[1]);
}

template <class Step>
bool RunSection(const char* section, TShowLeakMessage show, Step step) {
  try {
    step();
    return true;
  } catch (...) {
    show(std::string("Error in ELeaks \"") + section + "\" section.", "Error");
    return false;
  }
}

}  // namespace

// Compacts the stack in place. For example, [0, R1 (not after a call), R2 (after a call at C2)]
// becomes [C2, 0, 0, …].
void PurgeStack(std::uint32_t* stack, const TMemoryReader& memory) {
  std::size_t kept = 0;
  for (std::size_t i = 0; i < kLeakStackWords; ++i) {
    if (!stack[i]) continue;
    const TStackCallSite site = MatchStackCallForm(memory, stack[i]);
    if (site.Form == TStackCallForm::kNone) continue;
    stack[kept++] = site.CallAddress;
  }
  std::fill(stack + kept, stack + kLeakStackWords, 0u);
}

void ClassifyLeakBlocks(std::vector<TLeakBlock>& blocks, const TMemoryReader& memory) {
  for (TLeakBlock& block : blocks) {
    TTrackedHeader& header = *block.Header;
    header.Kind = tkData;
    // A block smaller than a word cannot hold a table pointer, so it stays data.
    if (header.Size < sizeof(std::uint32_t)) continue;
    std::optional<TObjectClass> found = ReadObjectClass(memory, DataOf(&header), &InsideImage);
    if (!found) continue;
    header.Kind = tkObject;
    block.ClassName = std::move(found->Name);
  }
}

void PurgeKnownLeaks(std::vector<TLeakBlock>& blocks) {
  for (TLeakBlock& block : blocks) {
    if (Live(block) && !block.ClassName.empty() && IsKnownRuntimeLeak(block.ClassName)) {
      block.Header->State = tsRemoved;
    }
  }
}

void RemoveExtraLeaks(std::vector<TLeakBlock>& blocks) {
  std::size_t live = 0;
  for (TLeakBlock& block : blocks) {
    if (!Live(block)) continue;
    // Counts single live blocks before CountAllLeaks merges them, so live blocks 1026 and later
    // are marked removed.
    if (++live > kMaxReportedLeaks) block.Header->State = tsRemoved;
  }
}

void PurgeCallStacks(std::vector<TLeakBlock>& blocks, const TMemoryReader& memory) {
  for (TLeakBlock& block : blocks) {
    if (!Live(block)) continue;
    TTrackedHeader& header = *block.Header;
    PurgeStack(header.StackCopy, memory);
    PurgeStack(header.FrameChain, memory);
    // This runs after purging because NextDirectCall decodes from the call address that PurgeStack
    // leaves on top.
    if (header.Kind == tkObject) CutAtConstructor(header, memory);
  }
}

void CountAllLeaks(std::vector<TLeakBlock>& blocks) {
  // The key packs the first call address into the high 32 bits and the size into the low bits, so
  // only same-site, same-size blocks merge.
  std::unordered_map<std::uint64_t, TTrackedHeader*> firstOfKind;
  for (TLeakBlock& block : blocks) {
    if (!Live(block)) continue;
    TTrackedHeader& header = *block.Header;
    // The field is reused as the number of blocks an entry stands for.
    header.MagicOrCount = 1;
    if (StackEmpty(header.StackCopy)) continue;
    const std::uint64_t key = (std::uint64_t{header.StackCopy[0]} << 32) | header.Size;
    auto [at, added] = firstOfKind.try_emplace(key, &header);
    if (added) continue;
    TTrackedHeader& merged = *at->second;
    // For example, three 24-byte blocks from one call become one entry of size 72 with count 3.
    merged.Size += header.Size;
    merged.MagicOrCount += 1;
    header.State = tsRemoved;
  }
}

// Objects from the last to the first: a child object takes its own
// children before its parent takes it.
void RemoveLeaksSons(std::vector<TLeakBlock>& blocks) {
  // Counting down with o-- > 0 also handles an empty vector.
  for (std::size_t o = blocks.size(); o-- > 0;) {
    TTrackedHeader& object = *blocks[o].Header;
    if (object.State != tsLive || object.Kind != tkObject || StackEmpty(object.StackCopy)) continue;
    // Only blocks after the object in list order are tested as its children; a child's size is
    // added but its count is not.
    for (std::size_t c = o + 1; c < blocks.size(); ++c) {
      TTrackedHeader& child = *blocks[c].Header;
      if (child.State != tsLive || !IsChildOf(child, object)) continue;
      object.Size += child.Size;
      child.State = tsRemoved;
    }
  }
}

void AnalyseDetachedBlocks(TTrackedHeader* first, std::uint8_t flags,
                           const TLeakCallbacks& callbacks, TGiveBackBlock giveBack,
                           TShowLeakMessage show) {
  const TPageStateCache memory;
  // The first header must be readable; if it is not, another manager has already freed the blocks.
  if (!memory.IsReadable(DataOf(first) - sizeof(TTrackedHeader), sizeof(TTrackedHeader))) {
    show(kOtherManagerText, "Error");
    return;
  }
  std::vector<TLeakBlock> blocks;
  for (TTrackedHeader* at = first; at;
       at = reinterpret_cast<TTrackedHeader*>(static_cast<std::uintptr_t>(at->Next))) {
    blocks.push_back(TLeakBlock{at, {}});
  }
  // Classification runs outside any section, so an exception here is not turned into a section
  // message.
  ClassifyLeakBlocks(blocks, memory);
  // The && chain stops at the first section that fails.
  const bool done =
      RunSection("PurgeInvalidLeaks", show,
                 [&] {
                   if (flags & LeakHideKnown) PurgeKnownLeaks(blocks);
                 }) &&
      RunSection("RemoveExtraLeaks", show, [&] { RemoveExtraLeaks(blocks); }) &&
      RunSection("PurgeCallStacks", show, [&] { PurgeCallStacks(blocks, memory); }) &&
      RunSection("CountAllLeaks", show, [&] { CountAllLeaks(blocks); }) &&
      RunSection("RemoveLeaksSons", show,
                 [&] {
                   if (flags & LeakGroupChildren) RemoveLeaksSons(blocks);
                 }) &&
      RunSection("HandleAnyLeak", show, [&] {
        bool started = false;
        for (const TLeakBlock& block : blocks) {
          const TTrackedHeader& header = *block.Header;
          if (!Live(block) || StackEmpty(header.StackCopy)) continue;
          // StartReportStage is called once, and only when at least one leak is reported;
          // ShowLeaks follows only then.
          if (!started && callbacks.StartReportStage) callbacks.StartReportStage();
          started = true;
          if (callbacks.AddLeak) {
            const std::string name =
                header.Kind == tkObject ? block.ClassName : std::string("Data");
            callbacks.AddLeak(name.c_str(), header.Size, header.MagicOrCount, header.StackCopy);
          }
        }
        if (started && callbacks.ShowLeaks) callbacks.ShowLeaks();
      });
  // Blocks are not given back after a failed step.
  if (!done) return;
  RunSection("FreeAllLeaks", show, [&] {
    if (!(flags & LeakFreeAtEnd)) return;
    // Every block in the vector is given back, including those removed or merged.
    for (const TLeakBlock& block : blocks) giveBack(block.Header);
  });
}
