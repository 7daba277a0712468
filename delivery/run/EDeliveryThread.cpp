// StartDelivery and the background sender: a TSendThread delivers once the
// handling has released HandlingLock, and holds the lock for its whole run,
// so no other exception is handled meanwhile and nobody waits in the
// callback slot: its events run in the sender itself.
//
// The sender keeps the library that carries it loaded until it ends: a
// program that unloads the library meanwhile leaves the unloading (and the
// engine's shutdown) to the sender's last step, so the engine never ends
// under a sender nor the sender's code under its feet.
#include <windows.h>

#include <memory>

#include "delivery/run/EDelivery.h"
#include "options/ECoreOptionFlags.h"
#include "exceptionlog/ExceptionLogThreadBlock.h"
#include "platform/runtime/Thread.h"

namespace {

// The handling lock, held by the background sender for its whole run.
class THandlingHeld {
 public:
  explicit THandlingHeld(IDeliveryHost& host) : host_(host) { host_.LockHandling(); }
  ~THandlingHeld() { host_.UnlockHandling(); }
  THandlingHeld(const THandlingHeld&) = delete;
  THandlingHeld& operator=(const THandlingHeld&) = delete;

 private:
  IDeliveryHost& host_;
};

// A counted reference on the library that carries this code; none in a
// program that carries it itself (the program's own image never unloads).
HMODULE ReferenceOwnLibrary() {
  const auto address = reinterpret_cast<LPCSTR>(&StartDelivery);
  HMODULE module = nullptr;
  if (!GetModuleHandleExA(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          address, &module) ||
      module == GetModuleHandleA(nullptr)) {
    return nullptr;
  }
  if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, address, &module)) {
    return nullptr;
  }
  return module;
}

}  // namespace

// Background delivery of one report; frees itself when done.
class TSendThread final : public TThread {
 public:
  TSendThread(TDeliveryJob job, IDeliveryHost& host, HMODULE library)
      : job_(std::move(job)), host_(host), library_(library) {}

 protected:
  void Execute() override {
    if (TThreadBlock* block = CurrentThreadBlock()) block->EngineThread = true;
    try {
      const THandlingHeld held(host_);
      host_.ExcludeThread(GetCurrentThreadId(), true);
      // The handling has ended: nobody serves the callback slot any more.
      host_.HandlingEnded();
      DeliverReport(job_, host_);
      // The error-burst check as the sequence runs it after a delivery.
      host_.CheckCrashBurst();
      host_.DeleteTemporaryFiles();
      host_.DropKeptStack();
      host_.ExcludeThread(GetCurrentThreadId(), false);
      host_.ApplyTerminateRequest();
    } catch (...) {
      // The sender ends quietly; the report stays in the log.
    }
    // The object goes with the thread: nobody waits for it.
    const HMODULE library = library_;
    delete this;
    // The library's last reference may be this one: it is given back from
    // the system's code, after which none of ours runs on this thread.
    if (library) FreeLibraryAndExitThread(library, 0);
  }

 private:
  TDeliveryJob job_;
  IDeliveryHost& host_;
  HMODULE library_;  // counted reference, given back at the end; null in a program
};

void StartDelivery(TDeliveryJob job, IDeliveryHost& host) {
  const bool background = !job.OnRaisingThread && (job.Options->SendFlags() & SendInBackground);
  if (!background) return DeliverReport(job, host);
  job.Background = true;
  const HMODULE library = ReferenceOwnLibrary();
  auto thread = std::make_unique<TSendThread>(std::move(job), host, library);
  thread->Priority = THREAD_PRIORITY_HIGHEST;
  if (thread->Start(true)) {
    thread.release()->Resume();  // it frees itself
  } else if (library) {
    FreeLibrary(library);
  }
}
