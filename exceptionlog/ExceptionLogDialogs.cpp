/*
 * Connects the engine's handling of one exception to the exception dialogs. ShowEngineDialog
 * builds a TDialogException snapshot of the session and the exception, and hands the dialog a
 * TEngineDialogEvents object. That object's callbacks fire the engine's events, update the session
 * and the report, or request termination. After a normal return, the user's send, screenshot and
 * clipboard choices are copied back into the outcome, and the send and screenshot choices are
 * written into the owning module's options. A std::exception thrown by the dialogs becomes a "GUI"
 * warning and does not propagate.
 */
#include "exceptionlog/ExceptionLogDialogs.h"

#include <exception>
#include <optional>

#include "dialogs/detailed/EDetailedDialog.h"
#include "options/ECoreOptionFlags.h"
#include "report/EReportLive.h"
#include "snapshot/ESnapshot.h"
#include "core/ECoreModules.h"
#include "debuginfo/EDebug.h"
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
    // Starts false, so the dialog stays open unless a subscriber to the custom button sets it.
    bool close = false;
    FireCustomButtonClick(session_, exception_, *exception_.Facts.Record, close);
    return close;
  }
  bool ConfirmTermination() override {
    // Starts true, so termination goes ahead unless a subscriber to the terminate-button action
    // clears the flag.
    bool terminate = true;
    FireActionNotify(session_, exception_, *exception_.Facts.Record, ActTerminateButton, terminate);
    return terminate;
  }
  void RequestTermination(std::uint8_t action) override {
    ::RequestTermination(session_, exception_, action);
  }
  void UserEmailTyped(const std::string& email) override {
    // Stored in the session as well as in the report's facts.
    session_.UserEmail = email;
    report_.SetUserEmail(exception_.Facts, email);
  }
  void Warning(const std::string& text) override {
    Warn(eeShowError, "GUI", text, exception_.Record.RaiseAddress);
  }
  // The report's sections, the exception's call stack and the live lists.
  IDetailedDialog* DetailedDialog() override {
    // Built on the first request and kept for the life of this events object, so later calls
    // return the same dialog with the report text that was current at that first call.
    if (!detailed_) {
      const TBugReport& report = report_.Current();
      TDetailedContent content;
      content.GeneralText = report.GeneralText;
      content.AssemblerText = report.AssemblerText;
      content.CpuText = report.CpuText;
      // With no record, or a record without a stack list, the dialog gets no stack.
      content.Stack = exception_.Facts.Record ? exception_.Facts.Record->StackList : nullptr;
      content.Threads = &threads_;
      content.Modules = &LiveSnapshot();
      content.Processes = &LiveSnapshot();
      detailed_.emplace(std::move(content));
    }
    return &*detailed_;
  }

 private:
  TEngineSession& session_;
  THandledException& exception_;
  TReportStage& report_;
  TLiveThreadFacts threads_;
  std::optional<TDetailedDialog> detailed_;
};

// The detailed dialog leaves the user's send and screenshot choices in the
// options in effect: the module they came from starts its next dialog from
// them.
void KeepDialogChoices(const TDovaroModuleOptions& effective) {
  // Only these two bits are taken from the effective options; every other dialog flag of the
  // module keeps its own value.
  constexpr std::uint16_t kChoices = DlgSendChecked | DlgScreenshotChecked;
  TDovaroModuleInfo* entry =
      effective.OwnerModule()
          ? ModuleEntryByHandle(reinterpret_cast<std::uintptr_t>(effective.OwnerModule()))
          : nullptr;
  // Nothing is updated when the options have no owner module, the owner has no entry in the module
  // list, or the entry has no options.
  if (!entry || !entry->Options) return;
  TDovaroModuleOptions& module = *entry->Options;
  // Example: the module has send checked and screenshot unchecked, and the user unchecked send and
  // checked screenshot. The result has send unchecked and screenshot checked, with all other
  // module bits unchanged.
  const auto flags = static_cast<std::uint16_t>((module.DialogFlags() & ~kChoices) |
                                                (effective.DialogFlags() & kChoices));
  // Written only when something changed, so a user who kept the module's choices causes no
  // SetDialogFlags call.
  if (flags != module.DialogFlags()) module.SetDialogFlags(flags);
}

// Options points into the exception, so the snapshot is only usable while that exception object
// lives; TerminateRequested is read with an atomic load.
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
  // The dialog starts from the previous outcome's choices, so a dialog shown again keeps what the
  // user last picked.
  TDialogChoices choices;
  choices.SendChosen = outcome.SendChosen;
  choices.ScreenshotChosen = outcome.ScreenshotChosen;
  choices.ClipboardCopy = outcome.ClipboardCopy;
  try {
    dialogs.ShowExceptionDialog(kind, beep, !beep, DialogException(session, exception), events,
                                choices);
  } catch (const std::exception& failure) {
    // After a throw, the outcome and the module's options are left as they were.
    Warn(eeShowError, "GUI", failure.what(), exception.Record.RaiseAddress);
    return false;
  }
  // Reached only after a normal return from the dialog.
  KeepDialogChoices(exception.EffectiveOptions);
  outcome.SendChosen = choices.SendChosen;
  outcome.ScreenshotChosen = choices.ScreenshotChosen;
  outcome.ClipboardCopy = choices.ClipboardCopy;
  outcome.NextKind = kind;
  // A dialog that reports failure through choices.Failed still has its choices copied back, but
  // the call yields false.
  return !choices.Failed;
}

void AskEngineReproduceSteps(TExceptionDialogs& dialogs, const TEngineSession& session,
                             THandledException& exception) {
  // Failures become a warning and are swallowed; the caller gets no result.
  try {
    dialogs.AskReproduceSteps(DialogException(session, exception));
  } catch (const std::exception& failure) {
    Warn(eeShowError, "GUI", failure.what(), exception.Record.RaiseAddress);
  }
}
