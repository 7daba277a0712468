// The tracking allocator: the C++ heap of a module that carries the engine
// with leak detection on. Every block gets a TTrackedHeader and a footer,
// lives in one process-wide list (changed under a spin lock) and keeps the
// stack of its allocation; a second free and a damaged footer are told to
// the engine through the callbacks it sets at its activation.
//
// The module's global operator new/delete forms (LeakOperators.cpp) call
// LeakAllocate and LeakRelease; the rest of the module's heap (malloc, the
// engine's own heap) is the "saved" manager below it. Blocks allocated
// before tracking started, and those a thread allocates while it holds the
// list lock, carry no header magic and pass through unchanged.
#pragma once

#include <cstddef>
#include <cstdint>

#include "leaks/TrackedBlock.h"
#include "platform/memory/MemoryReader.h"

// What the engine lends leak detection at its activation. Until they are
// set, block errors are ignored and no report is made.
struct TLeakCallbacks {
  // A block freed a second time / a block whose footer was overwritten;
  // `caller` is the code that freed it. They hand the exception to the
  // engine and return (a delete never throws).
  void (*MultiFree)(TAddress caller) = nullptr;
  void (*Overrun)(TAddress caller) = nullptr;
  // The report: its stage starts, one leak at a time (type name, summed
  // size, count, the 35 call addresses), then it is shown.
  void (*StartReportStage)() = nullptr;
  void (*AddLeak)(const char* typeName, std::uint32_t size, std::uint32_t count,
                  const std::uint32_t* stack) = nullptr;
  void (*ShowLeaks)() = nullptr;
  // The options saved at the engine's shutdown are no longer needed.
  void (*DeleteSavedOptions)() = nullptr;
};

// Alignment the heap below gives every block.
inline constexpr std::size_t kHeapAlignment = 8;

// A block of `size` bytes aligned to `alignment` (a power of two), tracked
// when tracking is on and the calling thread does not hold the list lock.
// `frame` is the frame of the allocating operator: the stack copy and the
// frame chain start at its return address. Null when the heap has none.
void* LeakAllocate(std::size_t size, std::size_t alignment, const void* frame) noexcept;
// Gives a block back (null does nothing). A tracked block is unlinked and
// checked; with LeakCheckBlocks a second free or a damaged footer goes to
// the engine and the block stays where it is. `caller` is the code that
// freed it.
void LeakRelease(void* block, std::size_t alignment, TAddress caller) noexcept;

// The unit's start: reads the module's leak flags (or the main module's),
// and installs tracking when LeakDetectionOn is set, after `prepare` (run
// then only). Runs before any other static object of the module is made.
// Messages go to message boxes.
void StartLeakDetection(void* module, void (*prepare)() noexcept) noexcept;
// The unit's end, after every other static object of the module is gone:
// tracking off, the analysis and the report, then the saved options go.
void EndLeakDetection() noexcept;

// Whether tracking is installed, and the flags in effect.
bool LeakTrackingOn() noexcept;
std::uint8_t LeakFlagsInEffect() noexcept;
void SetLeakCallbacks(const TLeakCallbacks& callbacks) noexcept;
void ClearLeakCallbacks() noexcept;

// While it lives, the calling thread's allocations pass untracked: for the
// engine's own objects that outlive its session by design (a worker thread
// that sleeps until the process ends keeps its state), which are not the
// program's leaks. A few threads at once at most; more are tracked.
class TUntrackedAllocations {
 public:
  TUntrackedAllocations() noexcept;
  ~TUntrackedAllocations();
  TUntrackedAllocations(const TUntrackedAllocations&) = delete;
  TUntrackedAllocations& operator=(const TUntrackedAllocations&) = delete;

 private:
  int slot_ = -1;
};

// For tests and benchmarks of this module: switches tracking on or off with
// `flags`, without reading any ELDATA (the list is left as it is).
void SwitchLeakTracking(bool on, std::uint8_t flags) noexcept;
// Detaches the live list and runs the analysis and report on it, as the
// unit's end does.
void AnalyseLiveBlocks() noexcept;
