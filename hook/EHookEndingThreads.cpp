#include "hook/EHookEndingThreads.h"

#include <windows.h>

namespace {

// More threads ending at once than this push out the oldest mark; such a
// thread is then waited for like any other.
constexpr LONG kSlots = 64;

volatile LONG endingIds[kSlots] = {};
volatile LONG nextOverwrite = 0;

void MarkEnding(LONG id) {
  for (volatile LONG& slot : endingIds) {
    if (InterlockedCompareExchange(&slot, id, 0) == 0) return;
  }
  const LONG index =
      static_cast<LONG>(static_cast<unsigned long>(InterlockedIncrement(&nextOverwrite)) % kSlots);
  InterlockedExchange(&endingIds[index], id);
}

void Unmark(LONG id) {
  for (volatile LONG& slot : endingIds) InterlockedCompareExchange(&slot, 0, id);
}

void NTAPI ThreadCallback(void*, DWORD reason, void*) {
  const auto id = static_cast<LONG>(GetCurrentThreadId());
  if (reason == DLL_THREAD_DETACH) MarkEnding(id);
  if (reason == DLL_THREAD_ATTACH) Unmark(id);  // a new thread that got an old id
}

}  // namespace

// The module's thread callbacks table picks this entry up by its section.
extern "C" __attribute__((section(".CRT$XLF"), used))
const PIMAGE_TLS_CALLBACK vipcEndingThreadsCallback = &ThreadCallback;

bool ThreadIsEnding(std::uint32_t threadId) noexcept {
  if (threadId == 0) return false;
  for (const volatile LONG& slot : endingIds) {
    if (static_cast<std::uint32_t>(slot) == threadId) return true;
  }
  return false;
}
