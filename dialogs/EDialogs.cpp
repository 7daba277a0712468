/*
 * Decides which exception dialog to show and falls back to a system message box when a dialog
 * could not appear. The work area is captured once, from the window in front, and is reused for
 * every later dialog and request. ShowExceptionDialog runs the chosen kind and handles a
 * termination request through IDialogEvents. If the handlers decline termination, it shows the
 * same dialog again. Afterwards it restores the window that was in front before.
 */
#include "dialogs/EDialogs.h"

#include <windows.h>

#include "snapshot/ESnapshotSystem.h"
#include "dialogs/EDialogClassic.h"
#include "dialogs/EDialogFrame.h"
#include "options/ECoreOptions.h"

namespace {

constexpr char kCannotShow[] = "Cannot show the DialogBox window.";

bool ShowMessageBox(const TDialogException& exception) {
  const std::string caption = exception.Options->Text(TTextId::DialogCaption);
  // MessageBoxA returns 0 only on failure, so any button press counts as shown.
  return MessageBoxA(nullptr, exception.Message.c_str(), caption.c_str(),
                     MB_OK | MB_ICONHAND | MB_TASKMODAL | MB_TOPMOST | MB_SERVICE_NOTIFICATION) !=
         0;
}

}  // namespace

void TExceptionDialogs::CaptureWorkArea() {
  HWND window = GetForegroundWindow();
  workArea_ = WorkAreaOf(window ? window : GetDesktopWindow());
  captured_ = true;
}

void TExceptionDialogs::ShowExceptionDialog(int& kind, bool beep, bool reopened,
                                            const TDialogException& exception,
                                            IDialogEvents& events, TDialogChoices& choices) {
  if (!captured_) CaptureWorkArea();
  // The library is loaded for the whole call and freed at the end.
  HMODULE richEdit = LoadLibraryA("RICHED20.DLL");
  HWND foreground = GetForegroundWindow();
  if (beep && kind != dkMessageBox) MessageBeep(MB_ICONHAND);
  for (;;) {
    const int kindShown = kind;
    bool shown = false;
    bool terminate = false;
    switch (kind) {
      case dkDetailed:
        if (IDetailedDialog* detailed = events.DetailedDialog()) {
          detailed->Run(exception, events, choices, workArea_, reopened, shown, terminate);
        }
        // If the dialog left `kind` unchanged, it becomes dkNone; a dialog that changed it leaves
        // the new kind for the caller.
        if (kind == dkDetailed) kind = dkNone;
        break;
      case dkClassic:
        RunClassicDialog(kind, exception, events, choices, workArea_, shown, terminate);
        if (kind == dkClassic) kind = dkNone;
        break;
      case dkMessageBox:
        kind = dkNone;
        shown = true;
        ShowMessageBox(exception);
        break;
      default:
        // Any other kind, including dkNone, shows nothing but counts as shown, so no warning is
        // raised.
        shown = true;
        break;
    }
    // The message box fallback applies only on NT platforms; elsewhere a dialog that never
    // appeared stays unshown.
    if (!shown && IsNtPlatform()) shown = ShowMessageBox(exception);
    bool withdrawn = false;
    if (terminate) {
      if (events.ConfirmTermination()) {
        events.RequestTermination(exception.Options->TerminateAction());
      } else {
        withdrawn = true;
      }
    }
    if (!shown) {
      events.Warning(kCannotShow);
      kind = dkNone;
      choices.Failed = true;
    }
    if (!withdrawn) break;
    // The same kind runs again on the next pass, while `shown`, `terminate` and `withdrawn` start
    // fresh.
    kind = kindShown;  // the handlers withdrew the request: the dialog again
  }
  if (richEdit) FreeLibrary(richEdit);
  if (foreground && IsWindow(foreground)) SetForegroundWindow(foreground);
}

void TExceptionDialogs::AskReproduceSteps(const TDialogException& exception) {
  if (!captured_) CaptureWorkArea();
  RunReproduceRequest(exception, workArea_);
}
