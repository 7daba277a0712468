/*
 * Builds the report of the handled exception from the handling record and facts, and keeps it as
 * the stage's current report. ReportExceptionOf gathers the exception's facts into a
 * TReportException; BugIdentifier and Build each pass that, with the record's call stack and the
 * live report sources, to the report library. The later insertions edit the kept report_, and when
 * the library call returns true, Publish copies its text back into the record's ReportText so
 * readers of the record see the same text. Build must run before the insertions, since they work
 * on report_.
 */
#include "exceptionlog/ExceptionLogReportStage.h"

#include "core/ECoreSystemServices.h"
#include "exceptionlog/ExceptionLogClasses.h"
#include "exceptionlog/EngineSession.h"
#include "exceptionlog/HandledException.h"
#include "platform/memory/LiveMemory.h"
#include "report/EReportLive.h"
#include "report/EReportValues.h"

namespace {

// The facts of the exception as the report reads them, from the record and
// the parameters the sequence filled in.
TReportException ReportExceptionOf(const TEngineSession& session,
                                   const THandledException& exception) {
  const THandlingFacts& facts = exception.Facts;
  TReportException e;
  // Record must already be set; the sequence points it at the exception's record in its first
  // steps, before it asks for the bug identifier.
  const TDovaroExceptionRecord& record = *facts.Record;
  const std::vector<std::string> ancestry = ClassAncestry(record.RaisedObject);
  // An object whose class ancestry comes back empty is reported as not valid.
  e.ValidObject = !ancestry.empty();
  e.ClassName = facts.ClassName;
  if (const auto message = ExceptionMessage(record.RaisedObject)) {
    e.IsException = true;
    e.Message = *message;
  }
  e.IsAccessViolation = InheritsFromName(ancestry, "EAccessViolation");
  e.CustomMessage = facts.CustomMessage;
  e.Address = record.RaiseAddress;
  e.OsRecordAddress = AddressOf(record.OsRecord);
  e.ContextAddress = AddressOf(record.RegisterContext);
  e.ThreadId = record.RaiseThread;
  // Params may be null; the stack pointer and focus fields then keep their defaults.
  if (facts.Params) {
    e.StackPointer = facts.Params->WalkStart;
    e.FocusClass = facts.Params->FocusClass;
    e.FocusText = facts.Params->FocusText;
  }
  e.StartTime = ProcessStartTime();
  e.ExceptionTime = facts.Time;
  e.UtcOffsetHours = UtcOffsetHours();
  e.ConsoleProgram = facts.ConsoleProgram;
  // An exception from the web layer counts as a web program's even when the program itself was not
  // detected as one.
  e.WebProgram = facts.HandlerKind == hkWeb || facts.WebProgram;
  e.UserEmail = session.UserEmail;
  // An empty ExceptionId leaves the report's own default in place.
  if (!exception.ExceptionId.empty()) e.ExceptionId = exception.ExceptionId;
  return e;
}

const TDovaroStackList& StackOf(const THandlingFacts& facts) {
  static const TDovaroStackList kNoStack;
  // A record without a stack list reads as an empty stack, through a function-local static so the
  // returned reference stays valid after the call.
  return facts.Record->StackList ? *facts.Record->StackList : kNoStack;
}

}  // namespace

// Uses the live sources in their default mode, while Build asks for the lists as the sequence
// refreshed them.
std::string TReportStage::BugIdentifier(const TEngineSession& session,
                                        const THandledException& exception) {
  TReportException e = ReportExceptionOf(session, exception);
  TLiveReportSources live(session.ReportFacts.get());
  return BugIdentifierOf(e, StackOf(exception.Facts), live.AddressModules(), live.System());
}

std::string TReportStage::Build(const TEngineSession& session, const THandledException& exception) {
  const TReportException e = ReportExceptionOf(session, exception);
  // The sequence brought the modules and processes lists up to date just
  // before this stage, when the report shows them.
  TLiveReportSources live(session.ReportFacts.get(), lrAsRefreshed);
  report_ = BuildBugReport(e, live.Sources(exception.EffectiveOptions, StackOf(exception.Facts)));
  return report_.Text;
}

void TReportStage::AddCustomInformation(const THandledException& exception,
                                        const std::vector<std::string>& lines) {
  if (::AddCustomInformation(report_, exception.EffectiveOptions, lines)) Publish(exception.Facts);
}

void TReportStage::AddReproduceRequest(const THandledException& exception, std::string_view note) {
  if (::AddReproduceRequest(report_, exception.EffectiveOptions, note)) Publish(exception.Facts);
}

void TReportStage::SetUserEmail(const THandlingFacts& facts, std::string_view email) {
  SetReportUserEmail(report_, email);
  Publish(facts);
}

// With no record, report_ still holds the change but nothing is copied out.
void TReportStage::Publish(const THandlingFacts& facts) {
  if (facts.Record) facts.Record->ReportText = report_.Text;
}
