#include "exceptionlog/EngineGuard.h"

#include <windows.h>

namespace {

constexpr DWORD kWatchStepMs = 100;

volatile LONG inFlight = 0;
volatile LONG userWaits = 0;
volatile LONG handlingCode = 0;
volatile LONG progressTick = 0;  // GetTickCount of the last progress
volatile LONG watcherThread = 0;
HANDLE wake = nullptr;
HANDLE stop = nullptr;
HANDLE registeredWait = nullptr;
void* volatile handOff = nullptr;  // a THandOffRoutine the watch starts
using TShutdownInProgress = BOOLEAN(WINAPI*)();
TShutdownInProgress shutdownInProgress = nullptr;

bool Stalled() {
  if (inFlight <= 0 || userWaits > 0) return false;
  return GetTickCount() - static_cast<DWORD>(progressTick) >= kHandlingStallBoundMs;
}

// The pool's wait callback: watches while a handling is under way.
void CALLBACK Watch(void*, BOOLEAN) {
  InterlockedExchange(&watcherThread, static_cast<LONG>(GetCurrentThreadId()));
  while (inFlight > 0) {
    if (void* routine = InterlockedExchangePointer(const_cast<void**>(&handOff), nullptr)) {
      QueueUserWorkItem(reinterpret_cast<LPTHREAD_START_ROUTINE>(routine), nullptr,
                        WT_EXECUTELONGFUNCTION);
    }
    if (WaitForSingleObject(stop, kWatchStepMs) == WAIT_OBJECT_0) return;
    EndIfHandlingStalled();
  }
}

}  // namespace

void GuardHandlingBegins(std::uint32_t exceptionCode) noexcept {
  InterlockedExchange(&progressTick, static_cast<LONG>(GetTickCount()));
  if (InterlockedIncrement(&inFlight) == 1) {
    InterlockedExchange(&handlingCode, static_cast<LONG>(exceptionCode));
    if (wake) SetEvent(wake);
  }
}

void GuardHandOff(std::uint32_t exceptionCode, THandOffRoutine routine) noexcept {
  InterlockedExchangePointer(const_cast<void**>(&handOff), reinterpret_cast<void*>(routine));
  GuardHandlingBegins(exceptionCode);
  if (wake) SetEvent(wake);  // a watch under way starts it at its next step
}

void GuardHandlingEnds() noexcept {
  if (InterlockedDecrement(&inFlight) == 0) InterlockedExchange(&handlingCode, 0);
}

void GuardProgress() noexcept {
  InterlockedExchange(&progressTick, static_cast<LONG>(GetTickCount()));
}

void GuardUserWait(bool waiting) noexcept {
  if (waiting) {
    InterlockedIncrement(&userWaits);
  } else {
    InterlockedDecrement(&userWaits);
  }
  GuardProgress();
}

bool GuardHandlingInFlight() noexcept {
  return inFlight > 0;
}

unsigned long GuardMillisecondsSinceProgress() noexcept {
  return GetTickCount() - static_cast<DWORD>(progressTick);
}

std::uint32_t GuardHandlingCode() noexcept {
  return static_cast<std::uint32_t>(handlingCode);
}

void EndIfHandlingStalled() noexcept {
  if (Stalled()) TerminateProcess(GetCurrentProcess(), static_cast<UINT>(handlingCode));
}

std::uint32_t GuardThreadId() noexcept {
  return static_cast<std::uint32_t>(watcherThread);
}

bool ProcessExiting() noexcept {
  return shutdownInProgress && shutdownInProgress();
}

void StartEngineGuard() noexcept {
  if (registeredWait) return;
  shutdownInProgress = reinterpret_cast<TShutdownInProgress>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleA("ntdll.dll"), "RtlDllShutdownInProgress")));
  wake = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  stop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (!wake || !stop ||
      !RegisterWaitForSingleObject(&registeredWait, wake, &Watch, nullptr, INFINITE,
                                   WT_EXECUTEINWAITTHREAD)) {
    registeredWait = nullptr;
    return;
  }
  // Once at once, so the watching thread is known (and left running by the
  // pause rules) before any fault.
  SetEvent(wake);
}

void StopEngineGuard() noexcept {
  if (stop) SetEvent(stop);
  // The pool's wait thread was ended in the middle of a watch, if one ran:
  // waiting for that watch would never end.
  if (ProcessExiting()) return;
  // Waits for a watch that runs: it returns at once on the stop event.
  if (registeredWait) UnregisterWaitEx(registeredWait, INVALID_HANDLE_VALUE);
  registeredWait = nullptr;
  if (wake) CloseHandle(wake);
  if (stop) CloseHandle(stop);
  wake = stop = nullptr;
  InterlockedExchange(&watcherThread, 0);
}
