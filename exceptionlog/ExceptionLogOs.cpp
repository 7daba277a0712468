#include "exceptionlog/ExceptionLogOs.h"

#include <windows.h>

#include <cxxabi.h>

#include <cstring>
#include <exception>

#include "snapshot/ESnapshotThreads.h"
#include "exceptionlog/ExceptionLogCatch.h"
#include "exceptionlog/ExceptionLogClasses.h"
#include "exceptionlog/ExceptionLogEngine.h"
#include "exceptionlog/LastException.h"
#include "exceptionlog/ExceptionLogProcess.h"
#include "exceptionlog/ExceptionLogRaise.h"
#include "exceptionlog/ExceptionLogThreadBlock.h"
#include "platform/memory/LiveMemory.h"
#include "platform/runtime/ExportBoundary.h"

namespace {

std::terminate_handler previousTerminate = nullptr;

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
  CopyIntoThreadBlock(*block, pointers->ExceptionRecord, pointers->ContextRecord);
  engine->Last.LastAddress =
      reinterpret_cast<TAddress>(pointers->ExceptionRecord->ExceptionAddress);
  if (InOrdinaryMainThreadRun(session)) return EXCEPTION_CONTINUE_SEARCH;
  // A frame of the program's own will handle it: nothing to make or report.
  if (AnalyseOsException().Caught) return EXCEPTION_CONTINUE_SEARCH;
  ConvertOsException(session, engine->Exception, engine->Last, pointers->ExceptionRecord,
                     pointers->ContextRecord, true);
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
  TThreadBlock* block = CurrentThreadBlock();
  if (block) CopyIntoThreadBlock(*block, pointers->ExceptionRecord, pointers->ContextRecord);
  const void* object = ConvertOsException(
      session, engine->Exception, last, pointers->ExceptionRecord, pointers->ContextRecord, false);
  const std::string message = ExceptionMessage(object).value_or(std::string());
  if (message != last.LastExceptionMessage ||
      last.LastHandledAddress !=
          reinterpret_cast<TAddress>(pointers->ExceptionRecord->ExceptionAddress)) {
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
  return EXCEPTION_EXECUTE_HANDLER;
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
  last.ConvertedObject = MakeExternalException(record);
  const void* object = last.ConvertedObject.get();
  const TAddress address = record.ExceptionAddress;
  if (!handleNow || InOrdinaryMainThreadRun(session)) {
    last.LastObject = object;
    last.LastAddress = address;
    last.LastWasLanguageException = false;
    return object;
  }
  OnRaise(session, exception, last, object, address, false, nullptr, 0);
  return object;
}

void InstallOsInterception(TEngineSession& session) {
  session.VectoredHandler = AddVectoredExceptionHandler(1, &FirstLook);
  previousTerminate = std::set_terminate(&NothingHandled);
}

void RemoveOsInterception(TEngineSession& session) {
  if (session.VectoredHandler) RemoveVectoredExceptionHandler(session.VectoredHandler);
  session.VectoredHandler = nullptr;
  if (previousTerminate) std::set_terminate(previousTerminate);
  previousTerminate = nullptr;
}

void InstallLastChanceFilter(TEngineSession& session) {
  session.PreviousUnhandledFilter =
      reinterpret_cast<void*>(SetUnhandledExceptionFilter(&LastChance));
}

void RemoveLastChanceFilter(TEngineSession& session) {
  SetUnhandledExceptionFilter(
      reinterpret_cast<LPTOP_LEVEL_EXCEPTION_FILTER>(session.PreviousUnhandledFilter));
}
