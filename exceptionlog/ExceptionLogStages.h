// The stages of the handling sequence that produce and carry the report:
// the bug identifier and the report text, the duplicate check, the
// screenshot, the dialog and the steps-to-reproduce request, the log, and
// the delivery. The sequence calls them at their places through this narrow
// interface.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "exceptionlog/HandledException.h"
#include "log/ELogManagerEngine.h"

class IDeliveryHost;
struct TEngineSession;

// The outcome of the dialog stage; the sequence sets the defaults first.
struct TDialogOutcome {
  bool SendChosen = false;
  bool ScreenshotChosen = false;
  bool ClipboardCopy = false;
  int NextKind = 0;  // a kind the dialog switched to, shown next (0: none)
};

class IHandlingStages {
 public:
  virtual ~IHandlingStages() = default;
  // The bug identifier of the kept call stack (four hexadecimal digits).
  virtual std::string BugIdentifier(const TEngineSession& session,
                                    const THandledException& exception) = 0;
  // The report text; the record's ReportText.
  virtual std::string ReportText(const TEngineSession& session,
                                 const THandledException& exception) = 0;
  // Whether the report is a duplicate of a stored one (counting it there
  // when `count`).
  virtual bool CheckDuplicate(const THandledException& exception, bool count) = 0;
  // The minidump beside the report, when the user switched it on; taken
  // while the other threads are paused.
  virtual void WriteMinidump(TEngineSession&, const THandledException&) {}
  virtual void TakeScreenshot(const THandledException& exception) = 0;
  virtual void SaveScreenshot(const TEngineSession& session,
                              const THandledException& exception) = 0;
  virtual void ReleaseScreenshot() = 0;
  // Notes the work area the dialogs of this exception are centred in.
  virtual void CaptureWorkArea() {}
  // The dialog of `kind`; false when it could not be shown (the "GUI" warning).
  virtual bool ShowDialog(TEngineSession& session, THandledException& exception, int kind,
                          bool beep, TDialogOutcome& outcome) = 0;
  virtual void AskReproduceSteps(TEngineSession& session, THandledException& exception) = 0;
  // The custom data lines ("name=value") as a section of the report, when
  // its field is shown.
  virtual void AddCustomInformation(const THandledException& exception,
                                    const std::vector<std::string>& lines) = 0;
  // The user's steps to reproduce as a section of the report.
  virtual void AddReproduceRequest(const THandledException& exception, const std::string& note) = 0;
  // The web channel's answer with `content` (the report, or the message
  // when no dialog is shown); false: not answered (its warning is written).
  virtual bool AnswerWeb(const THandledException& exception, const std::string& content) = 0;
  virtual void CheckLogVersion(const THandledException& exception) = 0;
  // Saves the report into the log between the events' BeforeLog and
  // AfterLog; a failed attempt goes to LogFailed, whose retry repeats it.
  virtual void SaveReportToLog(const THandledException& exception, ILogStageEvents& events) = 0;
  // Delivers the report (mail and web); runs its own events and warnings.
  virtual void Deliver(const TEngineSession& session, const THandledException& exception) = 0;
  // Temporary report files of the exception are deleted.
  virtual void DeleteTemporaryFiles() = 0;
};

// The engine's stages. One per engine; its delivery asks `delivery` of the
// engine.
std::unique_ptr<IHandlingStages> MakeEngineStages(IDeliveryHost& delivery);
