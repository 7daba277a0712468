/*
 * Carries out the delivery host's requests by passing each one to the session or to the exception
 * being handled. It holds both by reference, so they must outlive the host. Locking, excluding
 * threads, the events and the clean-up after a background sending all act on that shared state.
 */
#include "exceptionlog/EngineDeliveryHost.h"

#include "exceptionlog/EngineSession.h"
#include "exceptionlog/ExceptionLogStages.h"
#include "exceptionlog/ExceptionLogTerminate.h"
#include "exceptionlog/HandledException.h"

// The session's HandlingLock is the one the handling itself takes; every LockHandling must be
// paired with UnlockHandling.
void TEngineDeliveryHost::LockHandling() {
  session_.HandlingLock.lock();
}

void TEngineDeliveryHost::UnlockHandling() {
  session_.HandlingLock.unlock();
}

void TEngineDeliveryHost::ExcludeThread(std::uint32_t threadId, bool excluded) {
  session_.ExcludeThread(threadId, excluded);
}

void TEngineDeliveryHost::HandlingEnded() {
  // A null Current means that no exception is being handled any more.
  exception_.Current = nullptr;
}

// The subscribers may change flag through the reference, and the caller reads it afterwards.
void TEngineDeliveryHost::FireAction(const TDovaroExceptionRecord& record, int action, bool& flag) {
  FireActionNotify(session_, exception_, record, action, flag);
}

// A subscriber sets retry to ask for the failed action again.
void TEngineDeliveryHost::FireError(const TDovaroExceptionRecord& record, int action, bool& retry) {
  FireErrorNotify(session_, exception_, record, action, retry);
}

void TEngineDeliveryHost::FireList(TListEvent event, TDovaroExceptionRecord& record,
                                   std::vector<std::string>& lines) {
  FireListEvent(session_, exception_, event, record, lines);
}

// The global qualifier calls the free function; without it, the call would resolve to this member
// and recurse.
void TEngineDeliveryHost::CheckCrashBurst() {
  ::CheckCrashBurst(session_, exception_);
}

void TEngineDeliveryHost::DeleteTemporaryFiles() {
  // Requires the session's Stages to be set.
  session_.Stages->DeleteTemporaryFiles();
}

void TEngineDeliveryHost::DropKeptStack() {
  exception_.KeptStack.reset();
}

void TEngineDeliveryHost::ApplyTerminateRequest() {
  ::ApplyTerminateRequest(session_, exception_);
}
