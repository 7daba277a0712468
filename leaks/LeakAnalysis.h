// The analysis of the blocks still live at the module's end, and the report
// of those that leak, in seven steps (each under its section name; a failure
// shows "Error in ELeaks "<section>" section." and ends the analysis):
// PurgeInvalidLeaks, RemoveExtraLeaks, PurgeCallStacks, CountAllLeaks,
// RemoveLeaksSons, HandleAnyLeak, FreeAllLeaks.
//
// Runs with tracking off, in the thread that ends the module; it allocates
// from the plain heap. Memory is read through a TPageStateCache, so a block
// another heap has given back already is told from a live one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "leaks/TrackedBlock.h"
#include "leaks/TrackingAllocator.h"
#include "platform/memory/MemoryReader.h"

// The most leaks one report lists.
inline constexpr std::size_t kMaxReportedLeaks = 1025;

using TGiveBackBlock = void (*)(TTrackedHeader* header);
using TShowLeakMessage = void (*)(const std::string& text, const char* title);

// Works through the list that starts at `first` (detached from the live
// list); `giveBack` returns a block to the heap below the allocator.
void AnalyseDetachedBlocks(TTrackedHeader* first, std::uint8_t flags,
                           const TLeakCallbacks& callbacks, TGiveBackBlock giveBack,
                           TShowLeakMessage show);

// One block of the analysis: its header and, for an object, its class.
struct TLeakBlock {
  TTrackedHeader* Header = nullptr;
  std::string ClassName;  // empty for data
};

// The steps one by one (pure over a memory reader, for tests).
// The class of each block's object ("object instance": the block's first
// word is a table pointer whose type record lies in a loaded image).
void ClassifyLeakBlocks(std::vector<TLeakBlock>& blocks, const TMemoryReader& memory);
void PurgeKnownLeaks(std::vector<TLeakBlock>& blocks);
void RemoveExtraLeaks(std::vector<TLeakBlock>& blocks);
void PurgeCallStacks(std::vector<TLeakBlock>& blocks, const TMemoryReader& memory);
void CountAllLeaks(std::vector<TLeakBlock>& blocks);
void RemoveLeaksSons(std::vector<TLeakBlock>& blocks);

// The stack of a block, cut to call addresses: words that are no return
// address are dropped, the rest move up (the freed places end in zeros).
void PurgeStack(std::uint32_t* stack, const TMemoryReader& memory);
