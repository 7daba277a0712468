/*
 * Reports the exceptions the program catches itself. At a raise judged caught, KeepRaiseStack
 * copies the raising thread's stack into last.RaiseStack. When the catch begins, vipc_note_catch
 * passes the caught object to OnCatch. OnCatch takes the copy only when its thread and object
 * match, scans a call stack from it and hands the exception to ProcessException as caught by the
 * program.
 */
#include "exceptionlog/ExceptionLogCaught.h"

#include <windows.h>

#include <algorithm>

#include "snapshot/ESnapshotThreads.h"
#include "callstack/EStackLive.h"
#include "callstack/EStackScan.h"
#include "callstack/EStackThreads.h"
#include "core/ECoreModules.h"
#include "options/ECoreOptionFlags.h"
#include "exceptionlog/ExceptionLogClasses.h"
#include "exceptionlog/ExceptionLogEngine.h"
#include "exceptionlog/LastException.h"
#include "exceptionlog/ExceptionLogProcess.h"
#include "exceptionlog/ExceptionLogThreadBlock.h"
#include "platform/memory/LiveMemory.h"

namespace {

// Length of an x86 near call with a 32-bit displacement: the raise address, being a return
// address, minus this gives the call itself.
constexpr TAddress kRaiseCallLength = 5;

}  // namespace

bool CaughtExceptionsReported() {
  return CurrentZuderaDodOptions().BehaviourFlags() & ReportCaughtExceptions;
}

void KeepRaiseStack(TLastException& last, const TThreadBlock& block, const void* object,
                    TAddress raiseAddress) {
  // The copy runs from the stack pointer saved at the raise up to the stack top; no saved pointer
  // or an empty range keeps nothing.
  const TAddress from = block.SavedStackPointer;
  const TAddress top = CallingThreadStackTop();
  if (from == 0 || top <= from) return;
  const std::size_t size = std::min<std::size_t>(top - from, kMaxScannedStackBytes);
  TRaiseStackCopy& copy = last.RaiseStack;
  std::lock_guard hold(copy.Lock);
  copy.Stack.From = from;
  copy.Stack.Bytes.resize(size);
  // The buffer is cut to the bytes actually read, so an unreadable tail shortens the copy.
  copy.Stack.Bytes.resize(LiveMemory().Read(from, copy.Stack.Bytes.data(), size));
  copy.ThreadId = GetCurrentThreadId();
  copy.Object = object;
  copy.RaiseAddress = raiseAddress;
}

void OnCatch(TEngineSession& session, THandledException& exception, TLastException& last,
             const void* object) noexcept {
  try {
    // Every catch of the module comes here: the common case leaves at once.
    if (!session.EngineActive || !CaughtExceptionsReported()) return;
    if (!session.HandlingAllowedHere()) return;
    TThreadBlock* block = CurrentThreadBlock();
    const TRaiseProcessing guard(block);
    // A nested raise, or a handling already running in this thread, is not reported.
    if (!guard.Entered() || block->HandlingInProgress) return;
    TProcessRequest request;
    std::unique_ptr<TDovaroStackList> stack;
    {
      TRaiseStackCopy& copy = last.RaiseStack;
      std::lock_guard hold(copy.Lock);
      // Only the raise the engine judged caught and kept, in this thread.
      if (copy.ThreadId != GetCurrentThreadId() || copy.Object != object) return;
      // Cleared at once so that one copy serves one catch only, even when the report stops further
      // on.
      copy.ThreadId = 0;
      const std::vector<std::string> ancestry = ClassAncestry(object);
      // An object whose class cannot be read is not reported, and neither is an EAbort.
      if (ancestry.empty() || InheritsFromName(ancestry, "EAbort")) return;
      // One already reported where it was raised is not reported again.
      if (block->LastAddress == copy.RaiseAddress && block->LastClassName.Str() == ancestry.front())
        return;
      const TStackOverlayMemory memory(copy.Stack, LiveMemory());
      TStackScanRequest scan;
      scan.FirstAddress = copy.RaiseAddress - kRaiseCallLength;
      // The scan bounds are 4-byte slots: the low end is rounded down, and the high end is one
      // slot before the copy's end so that a read stays inside it.
      scan.StackLow = copy.Stack.From & ~TAddress{3};
      scan.StackHigh = copy.Stack.From + copy.Stack.Bytes.size() - 4;
      scan.AddCallees = true;
      scan.ThreadId = GetCurrentThreadId();
      TLiveStackLocator locator;
      stack = BuildCallStack(scan, memory, locator);
      request.Address = copy.RaiseAddress;
      request.WalkStart = copy.Stack.From;
    }
    request.Object = object;
    request.LanguageException = true;
    request.CaughtByProgram = true;
    request.GivenStack = stack.get();
    request.Module = session.Module;
    request.HandlerKind = hkPlain;
    ProcessException(session, exception, last, request);
  } catch (...) {
    // The program's catch goes on whatever the engine met.
  }
}

// The entry the begin-catch wrap calls with the caught object; without an active interception
// engine it does nothing.
extern "C" void vipc_note_catch(void* object) {
  if (TExceptionLogEngine* engine = InterceptionEngine()) {
    OnCatch(engine->Session, engine->Exception, engine->Last, object);
  }
}
