// The exception being handled: the options in effect for it, its record,
// what the stages know of it, the call stack the engine built for it and its
// bug identifier. One per engine, filled anew by each handling under the
// handling lock; a background sender of its report still reads the options
// and the call stack once the handling has ended.
#pragma once

#include <memory>
#include <string>

#include "callstack/EStackList.h"
#include "core/ECoreOptionsEx.h"
#include "exceptionlog/ExceptionLogTypes.h"

// What the stages know of the exception being handled.
struct THandlingFacts {
  TDovaroExceptionRecord* Record = nullptr;
  const TExceptNotifyParams* Params = nullptr;
  std::string ClassName;
  std::string Message;        // the custom message of a filter when there is one
  std::string CustomMessage;  // the filter's message with its variables expanded, or empty
  double Time = 0;            // when handling began: local, days since 30 December 1899
  bool ConsoleProgram = false;
  bool WebProgram = false;  // an ISAPI module, a CGI or a WinCGI program
  bool LanguageException = false;
  int HandlerKind = hkPlain;
  bool Duplicate = false;
};

struct THandledException {
  TDovaroModuleOptionsEx EffectiveOptions;    // the options in effect (no owner)
  TDovaroExceptionRecord Record;              // the exception being handled
  TDovaroExceptionRecord* Current = nullptr;  // &Record while handling runs
  // The thread that waits while the handling runs and serves the callback
  // slot (the raising thread, or the one a stack overflow was handed to).
  std::uint32_t ServingThread = 0;
  THandlingFacts Facts;                         // Facts.Record is &Record
  std::unique_ptr<TDovaroStackList> KeptStack;  // the call stack built for it (not a caller's)
  std::string ExceptionId;                      // the bug identifier of that stack
  std::string ReportPage;  // the last page the web program sent, taken for this exception
};
