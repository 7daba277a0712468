#include "exceptionlog/ExceptionLogDialogs.h"

#include <exception>

#include "options/ECoreOptionFlags.h"
#include "exceptionlog/EngineSession.h"
#include "exceptionlog/ExceptionLogEvents.h"
#include "exceptionlog/ExceptionLogTerminate.h"
#include "exceptionlog/ExceptionLogReportStage.h"
#include "exceptionlog/ExceptionLogWarnings.h"

namespace {

class TEngineDialogEvents final : public IDialogEvents {
 public:
  TEngineDialogEvents(TEngineSession& session, THandledException& exception, TReportStage& report)
      : session_(session), exception_(exception), report_(report) {}

  bool CustomButtonClick() override {
    bool close = false;
    FireCustomButtonClick(session_, exception_, *exception_.Facts.Record, close);
    return close;
  }
  bool ConfirmTermination() override {
    bool terminate = true;
    FireActionNotify(session_, exception_, *exception_.Facts.Record, ActTerminateButton, terminate);
    return terminate;
  }
  void RequestTermination(std::uint8_t action) override {
    ::RequestTermination(session_, exception_, action);
  }
  void UserEmailTyped(const std::string& email) override {
    session_.UserEmail = email;
    report_.SetUserEmail(exception_.Facts, email);
  }
  void Warning(const std::string& text) override {
    Warn(eeShowError, "GUI", text, exception_.Record.RaiseAddress);
  }

 private:
  TEngineSession& session_;
  THandledException& exception_;
  TReportStage& report_;
};

TDialogException DialogException(const TEngineSession& session, THandledException& exception) {
  TDialogException dialog;
  dialog.Options = &exception.EffectiveOptions;
  dialog.Message = exception.Facts.Message;
  dialog.HandledCount = session.HandledCount;
  dialog.Duplicate = exception.Facts.Duplicate;
  dialog.TerminateRequested = session.TerminateRequest.load();
  return dialog;
}

}  // namespace

bool ShowEngineDialog(TExceptionDialogs& dialogs, TReportStage& report, TEngineSession& session,
                      THandledException& exception, int kind, bool beep, TDialogOutcome& outcome) {
  TEngineDialogEvents events(session, exception, report);
  TDialogChoices choices;
  choices.SendChosen = outcome.SendChosen;
  choices.ScreenshotChosen = outcome.ScreenshotChosen;
  choices.ClipboardCopy = outcome.ClipboardCopy;
  try {
    dialogs.ShowExceptionDialog(kind, beep, !beep, DialogException(session, exception), events,
                                choices);
  } catch (const std::exception& failure) {
    Warn(eeShowError, "GUI", failure.what(), exception.Record.RaiseAddress);
    return false;
  }
  outcome.SendChosen = choices.SendChosen;
  outcome.ScreenshotChosen = choices.ScreenshotChosen;
  outcome.ClipboardCopy = choices.ClipboardCopy;
  outcome.NextKind = kind;
  return !choices.Failed;
}

void AskEngineReproduceSteps(TExceptionDialogs& dialogs, const TEngineSession& session,
                             THandledException& exception) {
  try {
    dialogs.AskReproduceSteps(DialogException(session, exception));
  } catch (const std::exception& failure) {
    Warn(eeShowError, "GUI", failure.what(), exception.Record.RaiseAddress);
  }
}
