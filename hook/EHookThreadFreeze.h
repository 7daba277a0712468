// Suspends the process's other threads while code is patched, so that none
// of them runs bytes that are half old and half new, and moves a suspended
// thread that stands in the patched bytes to the place that goes on with its
// work.
//
// The constructor allocates, but only before it suspends anything. While a
// freeze lasts, the thread holding it must not allocate, take a lock or
// raise: a suspended thread may hold the heap's lock. Nothing here raises.
// Not for exception handling.
#pragma once

#include <memory>
#include <span>
#include <vector>

#include "hook/EHookThreadMoves.h"
#include "core/EngineContext.h"

// TEngineThreadTest (core/EngineContext.h) names the engine's own threads,
// which patching leaves running (they never run hooked code). It is called
// before any thread is suspended and must not raise.

// Whether the thread has begun to run. The system may list a thread, and let
// it be opened and suspended, while its creator is still inside CreateThread;
// such a thread runs no code until it is resumed, and asking for its context
// waits until it runs, which needs its creator to go on. Needs
// THREAD_QUERY_INFORMATION; takes no lock and does not allocate.
bool ThreadHasStarted(void* thread) noexcept;

class TThreadFreeze {
 public:
  // Suspends every thread of the process except the calling thread and those
  // `isEngineThread` names (nullptr names none), and waits until each one is
  // really suspended; a thread that has not started yet is suspended without
  // a wait (its creator may be among the suspended), and so is a thread that
  // has begun to end (EHookEndingThreads.h). A thread that cannot be
  // opened or suspended (it may be ending) stays out, and so does one that
  // starts after the list of threads was taken. When the list cannot be made,
  // nothing is suspended.
  explicit TThreadFreeze(TEngineThreadTest isEngineThread) noexcept;
  // Resumes exactly the threads this freeze suspended, once each.
  ~TThreadFreeze();
  TThreadFreeze(const TThreadFreeze&) = delete;
  TThreadFreeze& operator=(const TThreadFreeze&) = delete;

  // Moves every suspended thread whose instruction pointer is a move's From
  // to its To. Does not allocate.
  void MoveThreads(std::span<const TThreadMove> moves) noexcept;

 private:
  struct THandleCloser {
    void operator()(void* handle) const noexcept;
  };
  using THandle = std::unique_ptr<void, THandleCloser>;

  static std::vector<THandle> OpenOtherThreads(TEngineThreadTest isEngineThread);

  std::vector<THandle> threads_;  // the suspended threads; empty entries were not suspended
};
