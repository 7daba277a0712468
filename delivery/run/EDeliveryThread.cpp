// StartDelivery and the background sender: a TSendThread delivers once the
// handling has released HandlingLock, and holds the lock for its whole run,
// so no other exception is handled meanwhile and nobody waits in the
// callback slot: its events run in the sender itself.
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

}  // namespace

// Background delivery of one report; frees itself when done.
class TSendThread final : public TThread {
 public:
  TSendThread(TDeliveryJob job, IDeliveryHost& host) : job_(std::move(job)), host_(host) {}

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
    delete this;
  }

 private:
  TDeliveryJob job_;
  IDeliveryHost& host_;
};

void StartDelivery(TDeliveryJob job, IDeliveryHost& host) {
  const bool background = !job.OnRaisingThread && (job.Options->SendFlags() & SendInBackground);
  if (!background) return DeliverReport(job, host);
  job.Background = true;
  auto thread = std::make_unique<TSendThread>(std::move(job), host);
  thread->Priority = THREAD_PRIORITY_HIGHEST;
  if (thread->Start(true)) {
    thread.release()->Resume();  // it frees itself
  }
}
