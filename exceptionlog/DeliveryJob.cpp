/*
 * Builds the value a delivery works on from the session, the exception being handled and the
 * report made for it. The exception's effective options are copied into an object the job owns,
 * and the job's copy of the record points at that copy. The report's strings are copied into the
 * job, and the job records whether windows may be shown, whether this thread raised the exception,
 * and what happens to the web page file.
 */
#include "exceptionlog/DeliveryJob.h"

#include <windows.h>

#include "exceptionlog/EngineSession.h"
#include "exceptionlog/ExceptionLogWeb.h"
#include "exceptionlog/HandledException.h"
#include "report/EReportText.h"

namespace {

// Whether this process may show windows: a visible window station and no
// console program.
bool WindowsAllowed(const THandlingFacts& facts) {
  // Console and web programs, and the web handler kind, are ruled out before the window station is
  // asked.
  if (facts.ConsoleProgram || facts.WebProgram || facts.HandlerKind == hkWeb) return false;
  USEROBJECTFLAGS flags{};
  HWINSTA station = GetProcessWindowStation();
  // When the station or its flags cannot be read, windows count as allowed and the function
  // returns true.
  if (station && GetUserObjectInformationA(station, UOI_FLAGS, &flags, sizeof flags, nullptr)) {
    return flags.dwFlags & WSF_VISIBLE;
  }
  return true;
}

// A copy that speaks for the same module; nothing is published meanwhile.
std::unique_ptr<TDovaroModuleOptionsEx> CopyOfOptions(const TDovaroModuleOptionsEx& source) {
  auto copy = std::make_unique<TDovaroModuleOptionsEx>();
  copy->Assign(&source);
  // Enabled and the owner are set one by one after Assign, so the copy answers for the same module
  // as the source.
  copy->SetEnabled(source.Enabled());
  copy->SetOwner(source.ModulePath(), source.OwnerModule());
  return copy;
}

}  // namespace

TDeliveryJob MakeDeliveryJob(const TEngineSession& session, const THandledException& exception,
                             const TBugReport& report, TDeliveryPlace place) {
  const THandlingFacts& facts = exception.Facts;
  TDeliveryJob job;
  job.Options = CopyOfOptions(exception.EffectiveOptions);
  // Without a record in the facts, the job keeps a default-constructed record.
  if (facts.Record) job.Record = *facts.Record;
  // Has to come after the record copy, which would overwrite this pointer. Because the options sit
  // behind a unique_ptr, moving the job keeps this pointer valid.
  job.Record.EffectiveOptions = job.Options.get();
  job.ClassName = report.ExceptionType;
  job.Message = report.ExceptionMessage;
  job.BugId = report.BugId;
  job.Version = report.Version;
  job.OsType = report.OsType;
  job.OsBuild = report.OsBuild;
  job.Time = facts.Time;
  job.MainThreadId = session.MainThreadId;
  job.WindowsAllowed = WindowsAllowed(facts);
  // True only when the thread that raised the exception is the thread making the job.
  job.OnRaisingThread = job.Record.RaiseThread == GetCurrentThreadId();
  job.Place = std::move(place);
  job.WebPageFile = WebPageFileName(exception.EffectiveOptions);
  job.WebPage = exception.ReportPage;
  // Only a CGI program keeps the page file after the delivery.
  job.KeepWebPageFile = CurrentWebProgram().Kind == TWebProgramKind::kCgi;
  return job;
}
