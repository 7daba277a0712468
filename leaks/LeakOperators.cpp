// Every global operator new and delete of a module that carries the engine
// (linked into the module as an object, so they replace the C++ library's):
// the module's C++ heap is the tracking allocator's. With leak detection off
// they only pass to the heap below.
//
// Also the unit's start and end: tracking starts before any other static
// object of the module is made (the first constructors), and the analysis
// runs after every other one is destroyed (the exit routine registered
// first runs last). The engine's own process-wide state is made before
// tracking starts, so it outlives the analysis, whose report starts the
// engine again.
#include <cstdlib>
#include <new>

#include <windows.h>

#include "exceptionlog/EngineStartup.h"
#include "leaks/TrackingAllocator.h"

extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace {

TAddress Caller(const void* returnAddress) {
  return static_cast<TAddress>(reinterpret_cast<std::uintptr_t>(returnAddress));
}

[[gnu::always_inline]] inline void* Allocated(void* block) {
  if (block) return block;
  if (std::new_handler handler = std::get_new_handler()) {
    handler();
    return nullptr;
  }
  throw std::bad_alloc();
}

void EndAfterEverythingElse() {
  EndLeakDetection();
}

__attribute__((constructor(101))) void StartBeforeEverythingElse() {
  StartLeakDetection(&__ImageBase, &PrepareEngineStatics);
  std::atexit(&EndAfterEverythingElse);
}

}  // namespace

// The throwing forms try again while a new handler frees memory.
#define VIPC_TRACKED_NEW(alignment)                                                         \
  for (;;) {                                                                                \
    if (void* block = Allocated(LeakAllocate(size, alignment, __builtin_frame_address(0)))) \
      return block;                                                                         \
  }

[[gnu::noinline]] void* operator new(std::size_t size) {
  VIPC_TRACKED_NEW(kHeapAlignment)
}
[[gnu::noinline]] void* operator new[](std::size_t size) {
  VIPC_TRACKED_NEW(kHeapAlignment)
}
[[gnu::noinline]] void* operator new(std::size_t size, std::align_val_t alignment) {
  VIPC_TRACKED_NEW(static_cast<std::size_t>(alignment))
}
[[gnu::noinline]] void* operator new[](std::size_t size, std::align_val_t alignment) {
  VIPC_TRACKED_NEW(static_cast<std::size_t>(alignment))
}
#undef VIPC_TRACKED_NEW

[[gnu::noinline]] void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return LeakAllocate(size, kHeapAlignment, __builtin_frame_address(0));
}
[[gnu::noinline]] void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return LeakAllocate(size, kHeapAlignment, __builtin_frame_address(0));
}
[[gnu::noinline]] void* operator new(std::size_t size, std::align_val_t alignment,
                                     const std::nothrow_t&) noexcept {
  return LeakAllocate(size, static_cast<std::size_t>(alignment), __builtin_frame_address(0));
}
[[gnu::noinline]] void* operator new[](std::size_t size, std::align_val_t alignment,
                                       const std::nothrow_t&) noexcept {
  return LeakAllocate(size, static_cast<std::size_t>(alignment), __builtin_frame_address(0));
}

#define VIPC_TRACKED_DELETE(alignment) \
  LeakRelease(block, alignment, Caller(__builtin_return_address(0)))

[[gnu::noinline]] void operator delete(void* block) noexcept {
  VIPC_TRACKED_DELETE(kHeapAlignment);
}
[[gnu::noinline]] void operator delete[](void* block) noexcept {
  VIPC_TRACKED_DELETE(kHeapAlignment);
}
[[gnu::noinline]] void operator delete(void* block, std::size_t) noexcept {
  VIPC_TRACKED_DELETE(kHeapAlignment);
}
[[gnu::noinline]] void operator delete[](void* block, std::size_t) noexcept {
  VIPC_TRACKED_DELETE(kHeapAlignment);
}
[[gnu::noinline]] void operator delete(void* block, const std::nothrow_t&) noexcept {
  VIPC_TRACKED_DELETE(kHeapAlignment);
}
[[gnu::noinline]] void operator delete[](void* block, const std::nothrow_t&) noexcept {
  VIPC_TRACKED_DELETE(kHeapAlignment);
}
[[gnu::noinline]] void operator delete(void* block, std::align_val_t alignment) noexcept {
  VIPC_TRACKED_DELETE(static_cast<std::size_t>(alignment));
}
[[gnu::noinline]] void operator delete[](void* block, std::align_val_t alignment) noexcept {
  VIPC_TRACKED_DELETE(static_cast<std::size_t>(alignment));
}
[[gnu::noinline]] void operator delete(void* block, std::size_t,
                                       std::align_val_t alignment) noexcept {
  VIPC_TRACKED_DELETE(static_cast<std::size_t>(alignment));
}
[[gnu::noinline]] void operator delete[](void* block, std::size_t,
                                         std::align_val_t alignment) noexcept {
  VIPC_TRACKED_DELETE(static_cast<std::size_t>(alignment));
}
[[gnu::noinline]] void operator delete(void* block, std::align_val_t alignment,
                                       const std::nothrow_t&) noexcept {
  VIPC_TRACKED_DELETE(static_cast<std::size_t>(alignment));
}
[[gnu::noinline]] void operator delete[](void* block, std::align_val_t alignment,
                                         const std::nothrow_t&) noexcept {
  VIPC_TRACKED_DELETE(static_cast<std::size_t>(alignment));
}
#undef VIPC_TRACKED_DELETE
