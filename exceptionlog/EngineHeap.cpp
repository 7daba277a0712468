// The allocations of a module that carries the engine come from a heap of
// its own, not from the C runtime's heap it shares with the program: a
// program that damaged its own heap, or a thread of the program that holds
// that heap's lock, still gets its report made.
//
// Linked as an object into each such module, where it replaces the C
// allocation routines for all the module's code (the C++ library's
// allocations, its threads' and its exceptions' among them). Each block of
// ours carries before it the heap it came from, so a block another module
// of ours made (an exception object handed over) goes back to that
// module's heap, and a block the C runtime made (its strdup) to the C
// runtime. The heap is made at the first allocation and,
// in a library, given back after the module's last static object is gone;
// a block freed after that is left alone.
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// Before each block of ours: its heap, and a check made of the heap, the
// block's address and a mark, so no block of another heap passes for one
// of ours. Eight bytes keep the blocks' alignment.
constexpr std::uint32_t kBlockMark = 0x4548474Eu;
struct TBlockHeader {
  HANDLE Heap;
  std::uint32_t Check;
};
static_assert(sizeof(TBlockHeader) == 8);

HANDLE volatile engineHeap = nullptr;
volatile LONG heapReleased = 0;

using TFree = void(__cdecl*)(void*);
using TRealloc = void*(__cdecl*)(void*, std::size_t);
TFree runtimeFree = nullptr;
TRealloc runtimeRealloc = nullptr;

HANDLE Heap() {
  if (HANDLE heap = engineHeap) return heap;
  if (heapReleased) return nullptr;
  HMODULE runtime = GetModuleHandleA("msvcrt.dll");
  runtimeFree = reinterpret_cast<TFree>(reinterpret_cast<void*>(GetProcAddress(runtime, "free")));
  runtimeRealloc =
      reinterpret_cast<TRealloc>(reinterpret_cast<void*>(GetProcAddress(runtime, "realloc")));
  HANDLE made = HeapCreate(0, 0, 0);
  if (!made) return nullptr;
  HANDLE before = InterlockedCompareExchangePointer(&engineHeap, made, nullptr);
  if (before) {
    HeapDestroy(made);  // another thread made it first
    return before;
  }
  return made;
}

void ReleaseHeap() {
  InterlockedExchange(&heapReleased, 1);
  if (HANDLE heap = InterlockedExchangePointer(&engineHeap, nullptr)) HeapDestroy(heap);
}

// In a library, registered before any static object of the module is
// made: the exit routines run in reverse, so this one runs after their
// destructors, the library's last code. A program's heap goes with the
// process: its exit routines run before its threads' and runtime's last
// clean-up, which may still free.
__attribute__((constructor(101))) void ReleaseHeapLast() {
  HMODULE self = nullptr;
  GetModuleHandleExA(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      reinterpret_cast<const char*>(&ReleaseHeap), &self);
  if (self && self != GetModuleHandleA(nullptr)) std::atexit(&ReleaseHeap);
}

std::uint32_t CheckOf(const TBlockHeader* header) {
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(header) ^
                                    reinterpret_cast<std::uintptr_t>(header->Heap)) ^
         kBlockMark;
}

void* Mark(void* block, HANDLE heap) {
  if (!block) return nullptr;
  auto* header = static_cast<TBlockHeader*>(block);
  header->Heap = heap;
  header->Check = CheckOf(header);
  return header + 1;
}

TBlockHeader* HeaderOf(void* block) {
  return static_cast<TBlockHeader*>(block) - 1;
}

// Whether a module of ours made the block.
bool Ours(void* block) {
  const TBlockHeader* header = HeaderOf(block);
  return header->Heap && header->Check == CheckOf(header);
}

void* Allocate(std::size_t size, DWORD flags) {
  HANDLE heap = Heap();
  if (!heap || size > SIZE_MAX - sizeof(TBlockHeader)) return nullptr;
  return Mark(HeapAlloc(heap, flags, sizeof(TBlockHeader) + size), heap);
}

}  // namespace

extern "C" {

void* malloc(std::size_t size) {
  return Allocate(size, 0);
}

void* calloc(std::size_t count, std::size_t size) {
  if (size != 0 && count > SIZE_MAX / size) return nullptr;
  return Allocate(count * size, HEAP_ZERO_MEMORY);
}

void free(void* block) {
  if (!block || heapReleased) return;
  if (!Ours(block)) {
    if (runtimeFree) runtimeFree(block);
    return;
  }
  TBlockHeader* header = HeaderOf(block);
  HANDLE heap = header->Heap;
  header->Check = 0;
  HeapFree(heap, 0, header);
}

void* realloc(void* block, std::size_t size) {
  if (!block) return malloc(size);
  if (heapReleased) return nullptr;
  if (!Ours(block)) return runtimeRealloc ? runtimeRealloc(block, size) : nullptr;
  if (size == 0) {
    free(block);
    return nullptr;
  }
  if (size > SIZE_MAX - sizeof(TBlockHeader)) return nullptr;
  HANDLE heap = HeaderOf(block)->Heap;
  return Mark(HeapReAlloc(heap, 0, HeaderOf(block), sizeof(TBlockHeader) + size), heap);
}

}  // extern "C"
