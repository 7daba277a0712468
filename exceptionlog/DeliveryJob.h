// What one delivery of a handled exception's report works on: a value copied
// out of the handling, so that a background sender still has it when the
// handling has ended. The handling's delivery stage makes it and hands it to
// the deliverer its module's entry lends the engine
// (TEngineContext::DeliverReport), with the engine's IDeliveryHost.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/ECoreOptionsEx.h"
#include "exceptionlog/ExceptionLogTypes.h"

struct TBugReport;
struct TEngineSession;
struct THandledException;

// Where a handled exception's delivery finds its files and puts its window.
struct TDeliveryPlace {
  std::string Folder;  // the exception's own temporary folder, ending with "\"
  // The work area captured for the exception (left, top, right, bottom).
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  // With SendWholeLog, the whole log as the save left it: the report file's
  // text instead of the last report. Empty: the last report.
  std::string WholeLog;
};

struct TDeliveryJob {
  // The options in effect, copied. The record's EffectiveOptions points at
  // them: what the delivery's event subscribers see and change is what the
  // delivery uses.
  std::unique_ptr<TDovaroModuleOptionsEx> Options;
  TDovaroExceptionRecord Record;  // the copy every event gets; its ReportText is the report
  // The report's own values (TBugReport), shown in it or not: the class name
  // (2.5), the rebuilt message ending with "." (2.6), the bug identifier
  // (2.7), the program's version (1.3) and the system's type and build (6.1,
  // 6.2).
  std::string ClassName;
  std::string Message;
  std::string BugId;
  std::string Version;
  std::string OsType;
  std::string OsBuild;
  double Time = 0;                 // the exception's local date-time (shown names' time stamp)
  std::uint32_t MainThreadId = 0;  // the process's main thread
  bool WindowsAllowed = false;     // the process may show windows
  bool OnRaisingThread = false;    // handled in the thread that raised it
  bool Background = false;         // sent by the background sender
  TDeliveryPlace Place;
  // The page file (empty: the last web page is not sent), written from the
  // page taken for the report; a CGI program keeps it afterwards.
  std::string WebPageFile;
  std::string WebPage;
  bool KeepWebPageFile = false;
};

// The job of the exception being handled, made on the handling's thread
// from the report built for it.
TDeliveryJob MakeDeliveryJob(const TEngineSession& session, const THandledException& exception,
                             const TBugReport& report, TDeliveryPlace place);
