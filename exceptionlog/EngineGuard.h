// The engine's watchdog over handling: a handling that makes no progress for
// kHandlingStallBoundMs ends the process with the code of the exception being
// handled, so a handling stopped by a lock another thread holds (the process
// heap, the loader) never turns a crash into a hang.
//
// The watch runs in a wait of the system's thread pool registered when the
// engine starts (its thread exists before any fault and runs no code of ours
// until woken), and in every wait of the handling path. The marks below run
// inside exception handling: they take no lock, allocate nothing and call
// no loader routine.
#pragma once

#include <cstdint>

// No progress for this long ends the process (milliseconds). A window of the
// engine that waits for the user stops the clock.
inline constexpr unsigned long kHandlingStallBoundMs = 20000;

// A handling begins (nested begins count): the first one's code is the
// process's exit code if the handling stalls.
void GuardHandlingBegins(std::uint32_t exceptionCode) noexcept;
void GuardHandlingEnds() noexcept;
// A thread that cannot handle its exception itself (a stack overflow) hands
// it over: `routine` runs in a worker of the system's pool, started by the
// watch (the faulting thread only signals). Counts as a handling begun.
using THandOffRoutine = unsigned long(__stdcall*)(void*);
void GuardHandOff(std::uint32_t exceptionCode, THandOffRoutine routine) noexcept;
// The handling moved on.
void GuardProgress() noexcept;
// A window of the engine waits for the user (true) or no longer (false).
void GuardUserWait(bool waiting) noexcept;
// The clock stopped for a scope.
class TUserWaitScope {
 public:
  TUserWaitScope() noexcept { GuardUserWait(true); }
  ~TUserWaitScope() { GuardUserWait(false); }
  TUserWaitScope(const TUserWaitScope&) = delete;
  TUserWaitScope& operator=(const TUserWaitScope&) = delete;
};
// Whether a handling is under way in some thread.
bool GuardHandlingInFlight() noexcept;
// How long the handling under way has made no progress.
unsigned long GuardMillisecondsSinceProgress() noexcept;
// The code of the handling under way (0 with none).
std::uint32_t GuardHandlingCode() noexcept;
// For waits of the handling path: ends the process with the handling's code
// when it has stalled for the bound.
void EndIfHandlingStalled() noexcept;
// The thread of the pool wait that watches (0 until it first ran): an
// engine thread, never paused.
std::uint32_t GuardThreadId() noexcept;

// Whether the process is exiting: its other threads are gone, the pool's
// among them, so nothing may wait for them.
bool ProcessExiting() noexcept;

// Registered at the engine's start, deregistered at its end (the pool's wait
// ends first when it runs; when the process exits, it is left as it is).
// Never raise.
void StartEngineGuard() noexcept;
void StopEngineGuard() noexcept;
