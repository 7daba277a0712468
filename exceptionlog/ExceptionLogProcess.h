// The entries of handling: ProcessException (serialised on HandlingLock, run
// in a handling thread while the raising thread waits and serves the
// callback slot) and ExceptionManager, the common entry of the framework
// hooks and of other modules.
#pragma once

#include <cstdint>

#include "options/ECoreOptions.h"
#include "exceptionlog/ExceptionLogTypes.h"

struct TEngineSession;
struct THandledException;
struct TLastException;

struct TProcessRequest {
  const void* Object = nullptr;
  TAddress Address = 0;
  bool LanguageException = false;
  TDovaroStackList* GivenStack = nullptr;
  bool CaughtByProgram = false;
  int RaiseKind = rkNormal;
  TModuleHandle Module = nullptr;  // the module that hands the exception over
  int HandlerKind = hkPlain;
  TAddress WalkStart = 0;  // 0: from the ThreadBlock
  const TRegisterContext* Context = nullptr;
  const TOsExceptionRecord* OsRecord = nullptr;
  TAddress StackBase = 0;          // 0: the thread's stack base
  std::uint32_t SourceThread = 0;  // 0: the calling thread
  bool LeakReport = false;
};

// True lets the runtime's or framework's own handling run as well; false
// means the engine dealt with the exception.
// The handling fills `exception` anew and notes what it handled in `last`.
bool ProcessException(TEngineSession& session, THandledException& exception, TLastException& last,
                      const TProcessRequest& request);

bool ExceptionManager(TEngineSession& session, THandledException& exception, TLastException& last,
                      const void* object, TAddress address, int handlerKind, TModuleHandle module);

// At the module's end, in the thread that unloads it (which holds the loader
// lock): waits for a handling under way in another thread to end. One that
// makes no progress for kUnloadTakeOverMs waits for the loader: this thread
// finishes it (the report, the log) and ends the process with the
// exception's code, since the code it runs in is going away. Does nothing
// while the process exits (the other threads are gone).
inline constexpr unsigned long kUnloadTakeOverMs = 2000;
void EndHandlingUnderWay(TEngineSession& session, THandledException& exception,
                         TLastException& last);

// The sequence itself, in whichever thread runs it (ExceptionLogRun.cpp).
bool RunHandling(TEngineSession& session, THandledException& exception, TLastException& last,
                 const TProcessRequest& request, TExceptNotifyParams& params);
