#include "exceptionlog/ExceptionLogRaisingThread.h"

#include <windows.h>

#include "exceptionlog/EngineSession.h"
#include "exceptionlog/HandledException.h"

void RunInRaisingThread(TEngineSession& session, const THandledException& exception,
                        const std::function<void()>& callback) {
  const bool elsewhere =
      exception.Current && exception.Current->RaiseThread != GetCurrentThreadId();
  if (elsewhere) {
    session.CallbackSlot.store(&callback);
    while (session.CallbackSlot.load() != nullptr) Sleep(10);
    return;
  }
  try {
    callback();
  } catch (...) {
    // An event handler's failure never reaches the engine.
  }
}
