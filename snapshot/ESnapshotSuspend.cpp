/*
 * Suspends one other thread for as long as a TSuspendedThread lives and copies its control and
 * integer registers. The constructor tries the calling-thread check, the engine-thread test,
 * opening, suspending and reading the context, in that order, and records in state_ the first step
 * that stops it. The destructor undoes only what succeeded: it resumes when suspended_ is set and
 * closes any handle that was opened.
 */
#include "snapshot/ESnapshotSuspend.h"

#include <windows.h>

namespace {

constexpr DWORD kThreadAccess =
    THREAD_SUSPEND_RESUME | THREAD_GET_CONTEXT | THREAD_QUERY_INFORMATION;
constexpr DWORD kSuspendFailed = static_cast<DWORD>(-1);

TEngineThreadTest ContextEngineThreadTest() {
  const TEngineContext* context = EngineContext();
  // Without an engine context the test is null, which the constructor treats as having no engine
  // threads.
  return context ? context->IsEngineThread : nullptr;
}

TThreadRegisters RegistersOf(const CONTEXT& context) {
  TThreadRegisters r;
  r.Eip = context.Eip;
  r.Esp = context.Esp;
  r.Ebp = context.Ebp;
  r.EFlags = context.EFlags;
  r.Eax = context.Eax;
  r.Ebx = context.Ebx;
  r.Ecx = context.Ecx;
  r.Edx = context.Edx;
  r.Esi = context.Esi;
  r.Edi = context.Edi;
  r.SegCs = static_cast<std::uint16_t>(context.SegCs);
  r.SegSs = static_cast<std::uint16_t>(context.SegSs);
  return r;
}

}  // namespace

TSuspendedThread::TSuspendedThread(std::uint32_t threadId) noexcept
    : TSuspendedThread(threadId, ContextEngineThreadTest()) {}

TSuspendedThread::TSuspendedThread(std::uint32_t threadId,
                                   TEngineThreadTest isEngineThread) noexcept
    : threadId_(threadId) {
  // Checked first because a thread that suspended itself would stay stopped with no one to resume
  // it.
  if (threadId == GetCurrentThreadId()) {
    state_ = tsCallingThread;
    return;
  }
  if (isEngineThread && isEngineThread(threadId)) {
    state_ = tsEngineThread;
    return;
  }
  thread_ = OpenThread(kThreadAccess, FALSE, threadId);
  if (!thread_) return;  // tsNotOpened
  if (SuspendThread(thread_) == kSuspendFailed) {
    state_ = tsNotSuspended;
    return;
  }
  // Set before the context is read, so that in the tsNoContext case the destructor still resumes
  // the thread.
  suspended_ = true;
  // Reading the context also waits until the suspension has taken effect.
  CONTEXT context{};
  context.ContextFlags = CONTEXT_CONTROL | CONTEXT_INTEGER;
  if (!GetThreadContext(thread_, &context)) {
    state_ = tsNoContext;
    return;
  }
  registers_ = RegistersOf(context);
  state_ = tsSuspended;
}

TSuspendedThread::~TSuspendedThread() {
  if (suspended_) ResumeThread(thread_);
  if (thread_) CloseHandle(thread_);
}
