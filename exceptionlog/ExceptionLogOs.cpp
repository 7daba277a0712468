#include "exceptionlog/ExceptionLogOs.h"

#include <windows.h>

#include <cxxabi.h>

#include <csignal>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>

#include "snapshot/ESnapshotThreads.h"
#include "exceptionlog/EngineGuard.h"
#include "exceptionlog/ExceptionLogCatch.h"
#include "exceptionlog/ExceptionLogClasses.h"
#include "exceptionlog/ExceptionLogEngine.h"
#include "exceptionlog/LastException.h"
#include "exceptionlog/ExceptionLogProcess.h"
#include "exceptionlog/ExceptionLogRaise.h"
#include "exceptionlog/ExceptionLogThreadBlock.h"
#include "platform/memory/LiveMemory.h"
#include "platform/runtime/ExportBoundary.h"

// The program's own end through abort() (or its C++ runtime's terminate,
// which calls it): reported as a fault of this kind before the process ends
// with the runtime's exit code 3.
class EProgramAborted : public Exception {
 public:
  using Exception::Exception;
};

namespace {

constexpr DWORD kStackOverflowCode = 0xC00000FD;
constexpr DWORD kHandOffWaitStepMs = 100;
constexpr const char* kAbortMessage = "Abnormal program termination: the program called abort().";

std::terminate_handler previousTerminate = nullptr;

// A stack overflow leaves its thread a few kilobytes of stack: the first
// look copies the record and context here and hands the handling to a
// thread of the system's pool, prepared when the engine started.
struct TOverflowHandOff {
  TOsExceptionRecord Record{};
  TRegisterContext Context{};
  std::uint32_t ThreadId = 0;
  TAddress StackBase = 0;
};
TOverflowHandOff overflow;
volatile LONG overflowTaken = 0;
HANDLE overflowDone = nullptr;

void (*previousAbortHandler)(int) = SIG_DFL;
bool abortHandlerSet = false;
EProgramAborted* abortObject = nullptr;  // made with the engine: abort may come with no heap

// Exceptions the engine never takes for faults: debugger traffic and
// notifications, and the export boundary's own raise to the host.
bool IsFault(DWORD code) {
  if (code == kThreadNamingExceptionCode || code == kDebuggerNotificationCode) return false;
  if (code == kBoundaryExceptionCode) return false;
  if (code == 0xE06D7363) return false;  // another compiler's C++ exceptions: its own business
  return (code & 0xC0000000u) == 0xC0000000u;
}

void CopyIntoThreadBlock(TThreadBlock& block, const void* osRecord, const void* context) {
  if (LiveMemory().ReadAll(AddressOf(osRecord), &block.Record, sizeof block.Record)) {
    block.HasRecord = true;
  }
  if (context && LiveMemory().ReadAll(AddressOf(context), &block.Context, sizeof block.Context)) {
    block.Context.ContextFlags = kContextControlAndInteger;
    block.SavedStackPointer = block.Context.Esp;
    block.HasContext = true;
  } else {
    block.Context = {};
    block.HasContext = false;
    block.SavedStackPointer = 0;
  }
}

bool InOrdinaryMainThreadRun(const TEngineSession& session) {
  return GetCurrentThreadId() == session.MainThreadId && !session.InitialisationPhase.load() &&
         !session.FinalisationPhase.load();
}

TAddress CallingThreadStackBase() {
  TAddress base = 0;
  asm volatile("movl %%fs:4, %0" : "=r"(base));
  return base;
}

DWORD WINAPI ServeStackOverflow(void*);

// In the overflowing thread, with almost no stack: copies, signals, waits
// for the pool's thread to report, and ends the process with the code.
LONG HandOffStackOverflow(const EXCEPTION_POINTERS& pointers) {
  if (InterlockedCompareExchange(&overflowTaken, 1, 0) == 0) {
    std::memcpy(static_cast<void*>(&overflow.Record), pointers.ExceptionRecord,
                sizeof overflow.Record);
    if (pointers.ContextRecord) {
      std::memcpy(&overflow.Context, pointers.ContextRecord, sizeof overflow.Context);
    }
    overflow.ThreadId = GetCurrentThreadId();
    overflow.StackBase = CallingThreadStackBase();
    GuardHandOff(kStackOverflowCode, &ServeStackOverflow);
  }
  // Another thread's overflow may be the one handled: this one ends with it.
  while (WaitForSingleObject(overflowDone, kHandOffWaitStepMs) == WAIT_TIMEOUT) {
    EndIfHandlingStalled();
  }
  TerminateProcess(GetCurrentProcess(), kStackOverflowCode);
  return EXCEPTION_CONTINUE_SEARCH;
}

// The pool's thread reports the overflow from the copies, the overflowing
// thread's stack scanned from its saved context.
DWORD WINAPI ServeStackOverflow(void*) {
  TExceptionLogEngine* engine = InterceptionEngine();
  if (engine && engine->Session.EngineActive) {
    TEngineSession& session = engine->Session;
    session.ExcludeThread(GetCurrentThreadId(), true);
    try {
      engine->Last.ConvertedObject = MakeExternalException(overflow.Record);
      TProcessRequest request;
      request.Object = engine->Last.ConvertedObject.get();
      request.Address = overflow.Record.ExceptionAddress;
      request.Module = session.Module;
      request.Context = &overflow.Context;
      request.OsRecord = &overflow.Record;
      request.WalkStart = overflow.Context.Esp;
      request.StackBase = overflow.StackBase;
      request.SourceThread = overflow.ThreadId;
      ProcessException(session, engine->Exception, engine->Last, request);
    } catch (...) {
      // The overflowing thread ends the process all the same.
    }
    session.ExcludeThread(GetCurrentThreadId(), false);
  }
  SetEvent(overflowDone);
  return 0;
}

// The first look takes no lock another thread may hold, allocates nothing
// and calls no loader routine until it knows the exception is one to handle.
LONG CALLBACK FirstLook(EXCEPTION_POINTERS* pointers) {
  TExceptionLogEngine* engine = InterceptionEngine();
  if (!engine || !engine->Session.EngineActive || !pointers || !pointers->ExceptionRecord) {
    return EXCEPTION_CONTINUE_SEARCH;
  }
  TEngineSession& session = engine->Session;
  const DWORD code = pointers->ExceptionRecord->ExceptionCode;
  if (!IsFault(code) || !session.HandlingAllowedHere()) return EXCEPTION_CONTINUE_SEARCH;
  TThreadBlock* block = CurrentThreadBlock();
  if (!block || block->RaiseProcessing || block->HandlingInProgress)
    return EXCEPTION_CONTINUE_SEARCH;
  if (code == kStackOverflowCode && overflowDone) return HandOffStackOverflow(*pointers);
  CopyIntoThreadBlock(*block, pointers->ExceptionRecord, pointers->ContextRecord);
  const TCatchOutcome outcome = AnalyseOsException();
  // The main thread's faults are decided at the last chance, unless the
  // system would never get there: its chain of frames is damaged.
  if (InOrdinaryMainThreadRun(session) && !outcome.DamagedChain) return EXCEPTION_CONTINUE_SEARCH;
  // A frame of the program's own will handle it: nothing to make or report.
  if (outcome.Caught) return EXCEPTION_CONTINUE_SEARCH;
  GuardHandlingBegins(code);
  ConvertOsException(session, engine->Exception, engine->Last, pointers->ExceptionRecord,
                     pointers->ContextRecord, true);
  GuardHandlingEnds();
  // The system would call what the damaged frame holds: the fault ends the
  // process here, as it would with no handler at all.
  if (outcome.DamagedChain) TerminateProcess(GetCurrentProcess(), code);
  return EXCEPTION_CONTINUE_SEARCH;
}

LONG WINAPI LastChance(EXCEPTION_POINTERS* pointers) {
  TExceptionLogEngine* engine = InterceptionEngine();
  auto previous =
      engine
          ? reinterpret_cast<LPTOP_LEVEL_EXCEPTION_FILTER>(engine->Session.PreviousUnhandledFilter)
          : nullptr;
  if (!engine || !engine->Session.EngineActive || !engine->Session.HandlingAllowedHere() ||
      !pointers) {
    return previous ? previous(pointers) : EXCEPTION_CONTINUE_SEARCH;
  }
  TEngineSession& session = engine->Session;
  TLastException& last = engine->Last;
  const DWORD code = pointers->ExceptionRecord->ExceptionCode;
  const auto address = reinterpret_cast<TAddress>(pointers->ExceptionRecord->ExceptionAddress);
  TThreadBlock* block = CurrentThreadBlock();
  // Whether this thread just handled this exception (the first look did):
  // the thread's own record, which no other thread's handling changes.
  const bool handledHere = block && block->LastAddress == address && block->LastCode == code;
  if (block) CopyIntoThreadBlock(*block, pointers->ExceptionRecord, pointers->ContextRecord);
  // Held from the conversion to the report: no other thread's conversion
  // replaces the object meanwhile.
  std::lock_guard lock(session.HandlingLock);
  GuardHandlingBegins(code);
  const void* object =
      handledHere ? nullptr
                  : ConvertOsException(session, engine->Exception, last, pointers->ExceptionRecord,
                                       pointers->ContextRecord, false);
  if (!handledHere) {
    if (block && block->SavedStackPointer == 0 && pointers->ContextRecord) {
      block->SavedStackPointer = pointers->ContextRecord->Esp;
    }
    TProcessRequest request;
    request.Object = object;
    request.Address = reinterpret_cast<TAddress>(pointers->ExceptionRecord->ExceptionAddress);
    request.Module = session.Module;
    ProcessException(session, engine->Exception, last, request);
  }
  TerminateProcess(GetCurrentProcess(), code);
  GuardHandlingEnds();
  return EXCEPTION_EXECUTE_HANDLER;
}

// The runtime's abort (SIGABRT): a report of the program's own end, then the
// runtime goes on to end the process with its exit code.
void OnAbortSignal(int signal) {
  TExceptionLogEngine* engine = InterceptionEngine();
  if (engine && engine->Session.EngineActive && engine->Session.HandlingAllowedHere() &&
      abortObject) {
    CONTEXT context{};
    context.ContextFlags = CONTEXT_CONTROL | CONTEXT_INTEGER;
    RtlCaptureContext(&context);
    TRegisterContext registers{};
    std::memcpy(&registers, &context, sizeof registers);
    registers.ContextFlags = kContextControlAndInteger;
    GuardHandlingBegins(3);
    TProcessRequest request;
    request.Object = abortObject;
    request.Address = registers.Eip;
    request.Module = engine->Session.Module;
    request.Context = &registers;
    request.WalkStart = registers.Esp;
    try {
      ProcessException(engine->Session, engine->Exception, engine->Last, request);
    } catch (...) {
    }
    GuardHandlingEnds();
  }
  if (previousAbortHandler != SIG_DFL && previousAbortHandler != SIG_IGN &&
      previousAbortHandler != SIG_ERR) {
    previousAbortHandler(signal);
  }
}

// A C++ exception nothing handled: it was reported at its raise, unless the
// raise could not tell; then the thread or the program ends with exit code 1.
void NothingHandled() {
  TExceptionLogEngine* engine = InterceptionEngine();
  if (engine && engine->Session.EngineActive) {
    const std::exception_ptr current = std::current_exception();
    void* object = nullptr;
    std::memcpy(&object, &current, sizeof object);
    const TThreadBlock* block = ExistingThreadBlock();
    const TAddress raise = block && block->HasRecord ? block->Record.ExceptionAddress : 0;
    if (object && raise != 0 && raise - 5 != engine->Last.LastHandledAddress) {
      OnRaise(engine->Session, engine->Exception, engine->Last, object, raise, true,
              abi::__cxa_current_exception_type(), 0);
    }
    if (GetCurrentThreadId() != engine->Session.MainThreadId) ExitThread(1);
  }
  ExitProcess(1);
}

}  // namespace

const void* ConvertOsException(TEngineSession& session, THandledException& exception,
                               TLastException& last, const void* osRecord, const void* context,
                               bool handleNow) {
  TOsExceptionRecord record;
  if (!LiveMemory().ReadRecord(AddressOf(osRecord), record)) return nullptr;
  if (record.ExceptionCode == kThreadNamingExceptionCode) return nullptr;
  if (TThreadBlock* block = CurrentThreadBlock()) CopyIntoThreadBlock(*block, osRecord, context);
  // Kept in `last` only under the handling lock: the object it replaces may
  // be the one another thread's handling reports.
  std::unique_ptr<EExternal> converted = MakeExternalException(record);
  const void* object = converted.get();
  const TAddress address = record.ExceptionAddress;
  if (!handleNow || InOrdinaryMainThreadRun(session)) {
    std::lock_guard lock(session.HandlingLock);
    last.ConvertedObject = std::move(converted);
    last.LastObject = object;
    last.LastAddress = address;
    last.LastWasLanguageException = false;
    return object;
  }
  OnRaise(session, exception, last, object, address, false, nullptr, 0);
  std::lock_guard lock(session.HandlingLock);
  last.ConvertedObject = std::move(converted);
  return object;
}

void InstallOsInterception(TEngineSession& session) {
  PrepareCatchAnalysis();
  overflowDone = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  session.VectoredHandler = AddVectoredExceptionHandler(1, &FirstLook);
  previousTerminate = std::set_terminate(&NothingHandled);
  abortObject = new (std::nothrow) EProgramAborted(kAbortMessage);
  previousAbortHandler = std::signal(SIGABRT, &OnAbortSignal);
  abortHandlerSet = previousAbortHandler != SIG_ERR;
}

void RemoveOsInterception(TEngineSession& session) {
  if (session.VectoredHandler) RemoveVectoredExceptionHandler(session.VectoredHandler);
  session.VectoredHandler = nullptr;
  if (previousTerminate) std::set_terminate(previousTerminate);
  previousTerminate = nullptr;
  // The runtime is shared with the program: its handler is given back only
  // when it is still ours.
  if (abortHandlerSet) {
    void (*current)(int) = std::signal(SIGABRT, previousAbortHandler);
    if (current != &OnAbortSignal) std::signal(SIGABRT, current);
  }
  abortHandlerSet = false;
  delete abortObject;
  abortObject = nullptr;
  if (overflowDone) CloseHandle(overflowDone);
  overflowDone = nullptr;
  InterlockedExchange(&overflowTaken, 0);
}

void InstallLastChanceFilter(TEngineSession& session) {
  session.PreviousUnhandledFilter =
      reinterpret_cast<void*>(SetUnhandledExceptionFilter(&LastChance));
}

void RemoveLastChanceFilter(TEngineSession& session) {
  SetUnhandledExceptionFilter(
      reinterpret_cast<LPTOP_LEVEL_EXCEPTION_FILTER>(session.PreviousUnhandledFilter));
}
