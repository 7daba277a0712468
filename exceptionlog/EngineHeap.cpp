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
// runtime. The heap is made at the first allocation and is never given
// back: the C runtime's exit routines of the module, and the table that
// lists them, live in it until the module's very last code.
#include <windows.h>

#include <cstdint>
#include <cstddef>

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

using TFree = void(__cdecl*)(void*);
using TRealloc = void*(__cdecl*)(void*, std::size_t);
TFree runtimeFree = nullptr;
TRealloc runtimeRealloc = nullptr;

HANDLE Heap() {
  if (HANDLE heap = engineHeap) return heap;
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
  if (!block) return;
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
