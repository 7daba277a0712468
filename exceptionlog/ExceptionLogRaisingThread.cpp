#include "exceptionlog/ExceptionLogRaisingThread.h"

#include <windows.h>

#include "exceptionlog/EngineGuard.h"
#include "exceptionlog/EngineSession.h"
#include "exceptionlog/HandledException.h"

void RunInRaisingThread(TEngineSession& session, const THandledException& exception,
                        const std::function<void()>& callback) {
  const bool elsewhere = exception.Current && exception.ServingThread != 0 &&
                         exception.ServingThread != GetCurrentThreadId();
  if (elsewhere) {
    constexpr DWORD kWaitStepMs = 10;
    session.CallbackSlot.store(&callback);
    // The serving thread runs it; a callback that never ends stalls the
    // handling, which the watchdog's bound ends.
    while (session.CallbackSlot.load() != nullptr) {
      Sleep(kWaitStepMs);
      EndIfHandlingStalled();
    }
    return;
  }
  try {
    callback();
  } catch (...) {
    // An event handler's failure never reaches the engine.
  }
}
