// What a delivery asks of the engine that handled the exception. The engine
// keeps one while it is active; a background sender uses it after the
// handling has ended.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "exceptionlog/ExceptionLogEvents.h"
#include "exceptionlog/ExceptionLogTypes.h"

class IDeliveryHost {
 public:
  virtual ~IDeliveryHost() = default;

  // The background sender holds the handling lock for its whole run, so no
  // other exception is handled meanwhile.
  virtual void LockHandling() = 0;
  virtual void UnlockHandling() = 0;
  // A thread of the delivery's own becomes one of the engine's threads
  // (never handled in), or stops being one.
  virtual void ExcludeThread(std::uint32_t threadId, bool excluded) = 0;
  // The handling has ended: nobody serves the callback slot any more, so the
  // events run in the calling thread.
  virtual void HandlingEnded() = 0;

  // The delivery's events to their subscribers: in the raising thread while
  // it waits, else in the calling one. The engine's options in effect take
  // up option changes afterwards.
  virtual void FireAction(const TDovaroExceptionRecord& record, int action, bool& flag) = 0;
  virtual void FireError(const TDovaroExceptionRecord& record, int action, bool& retry) = 0;
  virtual void FireList(TListEvent event, TDovaroExceptionRecord& record,
                        std::vector<std::string>& lines) = 0;

  // What the handling does after a delivery it did not wait for: the
  // error-burst check, the exception's temporary files deleted, the kept
  // call stack dropped, a terminate request carried out (which does not
  // return).
  virtual void CheckCrashBurst() = 0;
  virtual void DeleteTemporaryFiles() = 0;
  virtual void DropKeptStack() = 0;
  virtual void ApplyTerminateRequest() = 0;
};
