/*
 * Feeds C++ raises and rethrows into the engine. The extern "C" entries receive a TRaiseFrame from
 * the raise stubs, look up the interception engine and call RecordLanguageRaise. That function
 * rebuilds a register context and exception record in the ThreadBlock and, with handleNow, calls
 * OnRaise. OnRaise notes the object in `last`, reads its class ancestry once, decides whether the
 * program catches it and sends an uncaught one to ProcessException. Both entries swallow whatever
 * the engine throws, so the raise itself continues.
 */
#include "platform/memory/LiveMemory.h"
#include "exceptionlog/ExceptionLogRaise.h"

#include <windows.h>

#include <cxxabi.h>

#include <cstring>
#include <exception>

#include "core/ECoreModules.h"
#include "exceptionlog/ExceptionLogCatch.h"
#include "exceptionlog/ExceptionLogCaught.h"
#include "exceptionlog/ExceptionLogClasses.h"
#include "exceptionlog/ExceptionLogEngine.h"
#include "exceptionlog/LastException.h"
#include "exceptionlog/ExceptionLogProcess.h"
#include "exceptionlog/ExceptionLogThreadBlock.h"

namespace {

constexpr std::uint32_t kNonContinuable = 1;
constexpr std::uint32_t kLanguageParameters = 7;
// The length of the raising call instruction: subtracting it from the return address gives the
// call's own address for Eip.
constexpr TAddress kRaiseCallLength = 5;

// Keeps the thread's last error code across the engine's work.
class TLastErrorKeeper {
 public:
  TLastErrorKeeper() : error_(GetLastError()) {}
  ~TLastErrorKeeper() { SetLastError(error_); }
  TLastErrorKeeper(const TLastErrorKeeper&) = delete;
  TLastErrorKeeper& operator=(const TLastErrorKeeper&) = delete;

 private:
  DWORD error_;
};

}  // namespace

void RecordLanguageRaise(TEngineSession& session, THandledException& exception,
                         TLastException& last, const TRaiseFrame& frame, bool handleNow) {
  TThreadBlock* block = CurrentThreadBlock();
  if (!block) return;
  const auto stackAtRaise = AddressOf(&frame.Thrown);
  block->RaiseStackPointer = stackAtRaise;
  block->SavedStackPointer = stackAtRaise;
  block->RaiseEcx = frame.Ecx;
  TRegisterContext& context = block->Context;
  // The context is zeroed first so that registers not set here read as 0; ContextFlags marks only
  // control and integer registers as valid.
  context = {};
  context.ContextFlags = kContextControlAndInteger;
  context.Eax = static_cast<std::uint32_t>(AddressOf(frame.Thrown));
  context.Ebx = frame.Ebx;
  context.Esi = frame.Esi;
  context.Edi = frame.Edi;
  context.Ebp = frame.Ebp;
  context.Ecx = frame.Ecx;
  // Edx carries the return address while Eip points back at the call itself: a return address of
  // 0x401005 gives an Eip of 0x401000.
  context.Edx = frame.ReturnAddress;
  context.Esp = static_cast<std::uint32_t>(stackAtRaise);
  context.Eip = frame.ReturnAddress - kRaiseCallLength;
  block->HasContext = true;
  TOsExceptionRecord& record = block->Record;
  record = {};
  record.ExceptionCode = kLanguageExceptionCode;
  record.ExceptionFlags = kNonContinuable;
  record.ExceptionAddress = frame.ReturnAddress;
  record.NumberParameters = kLanguageParameters;
  const std::uint32_t parameters[kLanguageParameters] = {
      frame.ReturnAddress,
      static_cast<std::uint32_t>(AddressOf(frame.Thrown)),
      frame.Ebx,
      frame.Esi,
      frame.Edi,
      frame.Ebp,
      static_cast<std::uint32_t>(stackAtRaise)};
  // The seven parameters fill the first seven ExceptionInformation slots in the order listed.
  std::memcpy(record.ExceptionInformation, parameters, sizeof parameters);
  block->HasRecord = true;
  if (handleNow) {
    OnRaise(session, exception, last, frame.Thrown, frame.ReturnAddress, true, frame.Type,
            frame.ReturnAddress);
  }
}

void OnRaise(TEngineSession& session, THandledException& exception, TLastException& last,
             const void* object, TAddress address, bool languageException,
             const std::type_info* thrownType, TAddress raiseReturn) {
  // The error code is restored on every return, so code that checks GetLastError after the raise
  // sees its own value.
  const TLastErrorKeeper keepError;
  TThreadBlock* block = CurrentThreadBlock();
  const TRaiseProcessing guard(block);
  // A nested raise in the same thread returns here before `last` changes.
  if (!guard.Entered()) return;
  last.LastObject = object;
  last.LastAddress = address;
  last.LastWasLanguageException = languageException;
  // `last` is updated even when handling is off, so ExceptionManager can still fall back to it.
  if (!session.EngineActive || !session.HandlingAllowedHere()) return;
  // The class is read once: every test below asks it.
  const std::vector<std::string> ancestry =
      session.ClassNames.Ancestry(object, languageException ? thrownType : nullptr);
  if (ancestry.empty() || InheritsFromName(ancestry, "EAbort")) return;
  TCatchOutcome outcome;
  if (languageException) {
    outcome = AnalyseCppRaise(thrownType, const_cast<void*>(object), raiseReturn);
  } else {
    outcome = AnalyseOsException();
  }
  // A stack overflow is always treated as uncaught, whatever the analysis found.
  if (InheritsFromName(ancestry, "EStackOverflow")) outcome.Caught = false;
  if (session.MainTakesOver) return;  // the main module's engine decides
  if (outcome.Caught) {
    if (languageException && CaughtExceptionsReported()) {
      // A caught language exception keeps its raise stack only when caught exceptions are
      // reported; no handling runs for a caught exception.
      KeepRaiseStack(last, *block, object, address);
    }
    return;
  }
  TProcessRequest request;
  request.Object = object;
  request.Address = address;
  request.LanguageException = languageException;
  request.RaiseKind = outcome.RaiseKind;
  request.Module = session.Module;
  request.HandlerKind = hkPlain;
  ProcessException(session, exception, last, request);
}

extern "C" void vipc_record_language_raise(TRaiseFrame* frame) {
  if (TExceptionLogEngine* engine = InterceptionEngine()) {
    try {
      RecordLanguageRaise(engine->Session, engine->Exception, engine->Last, *frame, true);
    } catch (...) {
      // The raise goes on whatever the engine met.
    }
  }
}

extern "C" void vipc_record_language_rethrow(TRaiseFrame* frame) {
  TExceptionLogEngine* engine = InterceptionEngine();
  if (!engine) return;
  try {
    // The object being rethrown is the thread's current exception.
    const std::exception_ptr current = std::current_exception();
    void* object = nullptr;
    // The leading pointer-sized bytes of the exception_ptr are read as the object's address, which
    // is then compared with LastHandledObject.
    std::memcpy(&object, &current, sizeof object);
    TRaiseFrame rethrow = *frame;
    rethrow.Thrown = object;
    rethrow.Type = abi::__cxa_current_exception_type();
    // An exception handled at its raise and thrown on is not handled again.
    RecordLanguageRaise(engine->Session, engine->Exception, engine->Last, rethrow,
                        object != engine->Last.LastHandledObject);
  } catch (...) {
  }
}
