// What the engine remembers of the exceptions it last met: the last one an
// interception point saw (with the object the engine made for an
// operating-system exception, kept until the next one replaces it), the
// stack of the last raise the program will catch, and the last one handled
// (its address and object, so a rethrow or the last-chance filter does not
// handle it again, its message and its report). Interception points of any
// thread write it.
#pragma once

#include <memory>
#include <string>

#include "exceptionlog/ExceptionLogCaught.h"
#include "exceptionlog/ExceptionLogTypes.h"

struct TLastException {
  // The last exception seen by an interception point.
  const void* LastObject = nullptr;
  TAddress LastAddress = 0;
  bool LastWasLanguageException = false;
  // The object made for the last operating-system exception.
  std::unique_ptr<EExternal> ConvertedObject;
  TRaiseStackCopy RaiseStack;  // the stack of a raise the program catches

  // The last exception handled.
  TAddress LastHandledAddress = 0;
  const void* LastHandledObject = nullptr;  // a rethrow of it is not handled again
  std::string LastExceptionMessage;
  std::string LastReportText;
};
