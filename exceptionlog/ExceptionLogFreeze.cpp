/*
 * Watches the main window from an engine thread and reports the main thread as an
 * EFrozenApplication once the window has stopped answering for the configured time.
 * TFreezeWatchdog owns the TFreezeThread, starting it on construction and stopping it on
 * destruction, and ControlFreezeWatch makes or drops the watchdog through session.Freeze.
 * ReportFreeze builds the call stack from a copy of the main thread's stack and registers and
 * hands it to ProcessException.
 */
#include "exceptionlog/ExceptionLogFreeze.h"

#include <windows.h>

#include "snapshot/ESnapshotSuspend.h"
#include "snapshot/ESnapshotWindows.h"
#include "core/ECoreModules.h"
#include "exceptionlog/EngineSession.h"
#include "exceptionlog/ExceptionLogProcess.h"
#include "exceptionlog/ExceptionLogThreadBlock.h"
#include "core/EngineContext.h"
#include "callstack/EStackLive.h"
#include "callstack/EStackThreads.h"
#include "platform/memory/LiveMemory.h"
#include "platform/runtime/Exception.h"

class EFrozenApplication : public Exception {
 public:
  using Exception::Exception;
};

namespace {
constexpr DWORD kStepMilliseconds = 50;
constexpr int kQuietSteps = 6;
}  // namespace

void TFreezeThread::ReportFreeze() {
  // The main thread is held only while its registers and stack are copied;
  // the report is made from the copy while it runs on, so the handling never
  // waits for a lock the main thread holds.
  const TThreadStackSnapshot snapshot = CopyThreadStack(session_.MainThreadId);
  const TThreadRegisters& r = snapshot.Registers;
  // Nothing is reported when the thread could not be held or its instruction or stack pointer
  // reads as zero.
  if (snapshot.State != tsSuspended || r.Eip == 0 || r.Esp == 0) return;
  TRegisterContext context{};
  context.ContextFlags = kContextControlAndInteger;
  context.Eip = r.Eip, context.Esp = r.Esp, context.Ebp = r.Ebp, context.EFlags = r.EFlags;
  context.Eax = r.Eax, context.Ebx = r.Ebx, context.Ecx = r.Ecx, context.Edx = r.Edx;
  context.Esi = r.Esi, context.Edi = r.Edi, context.SegCs = r.SegCs, context.SegSs = r.SegSs;
  TStackScanRequest scan;
  scan.FirstAddress = r.Eip;
  scan.StackLow = snapshot.Stack.From;
  // The highest address scanned is the last 4-byte word of the copied stack.
  scan.StackHigh = snapshot.Stack.From + snapshot.Stack.Bytes.size() - 4;
  scan.AddCallees = true;
  scan.ThreadId = session_.MainThreadId;
  TLiveStackLocator locator;
  // Reads come from the copied stack where it covers them and from live memory elsewhere.
  const TStackOverlayMemory memory(snapshot.Stack, LiveMemory());
  const auto stack = BuildCallStack(scan, memory, locator);
  EFrozenApplication frozen(CurrentZuderaDodOptions().Text(TTextId::ApplicationFrozen));
  TProcessRequest request;
  request.Object = &frozen;
  request.Address = r.Eip;
  request.Context = &context;
  request.GivenStack = stack.get();
  request.WalkStart = r.Esp;
  request.SourceThread = session_.MainThreadId;
  request.Module = session_.Module;
  request.HandlerKind = hkApplication;
  ProcessException(session_, exception_, last_, request);
}

void TFreezeThread::Execute() {
  if (TThreadBlock* block = CurrentThreadBlock()) block->EngineThread = true;
  session_.ExcludeThread(GetCurrentThreadId(), true);
  DWORD silence = 0;
  while (!Terminated()) {
    // Without a main window the loop waits a step and tries again, leaving the silence count as it
    // was.
    const auto window = static_cast<HWND>(MainWindowOf(GetCurrentProcessId()));
    if (!window) {
      Sleep(kStepMilliseconds);
      continue;
    }
    DWORD_PTR answer = 0;
    if (SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, kStepMilliseconds, &answer)) {
      // After an answer the next poll waits 300 ms (6 steps of 50 ms), checking for termination at
      // each step.
      for (int i = 0; i < kQuietSteps && !Terminated(); ++i) Sleep(kStepMilliseconds);
      silence = 0;
      continue;
    }
    // Each unanswered call counts as 50 ms; with FreezeTimeoutSecs 5 the report comes at the 100th
    // consecutive one, and a time-out of 0 never matches.
    silence += kStepMilliseconds;
    // One report when the silence reaches the time-out; the next freeze
    // counts anew once the window has answered.
    if (silence == CurrentZuderaDodOptions().FreezeTimeoutSecs() * 1000) ReportFreeze();
  }
  session_.ExcludeThread(GetCurrentThreadId(), false);
}

TFreezeWatchdog::TFreezeWatchdog(TEngineSession& session, THandledException& exception,
                                 TLastException& last)
    : thread_(session, exception, last) {
  if (TEngineContext* context = EngineContext()) context->LightRegistration = true;
  thread_.Start();
  if (TEngineContext* context = EngineContext()) context->LightRegistration = false;
}

TFreezeWatchdog::~TFreezeWatchdog() {
  thread_.Terminate();
  // The thread gets 5 s to notice Terminate; past that it is killed with exit code 1.
  if (!thread_.WaitFor(5000)) TerminateThread(static_cast<HANDLE>(thread_.Handle()), 1);
}

void ControlFreezeWatch(TEngineSession& session, THandledException& exception, TLastException& last,
                        bool run) {
  // Asking to run while a watchdog exists does nothing; stopping destroys it, which waits for its
  // thread.
  if (run && !session.Freeze) {
    session.Freeze = std::make_unique<TFreezeWatchdog>(session, exception, last);
  }
  if (!run) session.Freeze.reset();
}
