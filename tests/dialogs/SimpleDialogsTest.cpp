// The message box and the steps-to-reproduce request as live windows, and
// the dispatcher's loop over the kinds.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "dialogs/EDialogResources.h"
#include "tests/dialogs/DialogDriver.h"
#include "tools/window_capture/WindowCapture.h"

// The answering thread saves a screenshot and then answers with IDOK. After the run, run.kind is
// checked as dkNone: ShowExceptionDialog takes the kind as its first argument and is expected to
// leave it there once the message box closes.
TEST(MessageBoxDialog, CaptionText3AndTheExceptionMessage) {
  TExceptionDialogs dialogs;
  TDovaroModuleOptions options;
  TRecordingEvents events;
  const TDialogRun run =
      RunDialog(dialogs, dkMessageBox, ExceptionFor(options), events,
                [](HWND window, const SeenDialog&, int) {
                  EXPECT_TRUE(SaveWindowPng(window, ScreenshotPath("message-box")));
                  // Posting returns without waiting for the dialog's thread to handle the command.
                  // RunDialog's WaitUntilGone then waits for the window to close.
                  PostMessageA(window, WM_COMMAND, IDOK, 0);
                });
  ASSERT_TRUE(run.answered);
  const SeenDialog& seen = run.seen[0];
  EXPECT_EQ(seen.caption, "Error occurred");
  const auto& c = seen.controls;
  // The read controls come in no promised order, so the message and the OK button are looked for
  // among all of them rather than at fixed indexes.
  EXPECT_TRUE(std::any_of(c.begin(), c.end(), [](const SeenControl& control) {
    return control.text == "Access violation at address 00401234. Write of address 00000010.";
  }));
  EXPECT_TRUE(std::any_of(c.begin(), c.end(), [](const SeenControl& control) {
    return control.className == "Button" && control.text == "OK";
  }));
  EXPECT_EQ(run.kind, dkNone);
  // SendChosen starts true because RunDialog's sendDefault defaults to true, so this checks that
  // the message box never clears it.
  EXPECT_TRUE(run.choices.SendChosen) << "the message box leaves the default choice";
  EXPECT_TRUE(events.warnings.empty());
}

TEST(MessageBoxDialog, CustomTextsAreUsed) {
  TExceptionDialogs dialogs;
  TDovaroModuleOptions options;
  // A custom caption changes the title the answering thread must look for. It is passed to
  // RunDialog below; with the default "Error occurred" WaitForDialog would not find the window,
  // and run.answered would be false.
  options.SetText(TTextId::DialogCaption, "Something broke");
  TDialogException exception = ExceptionFor(options);
  exception.Message = "the filter's own message";
  TRecordingEvents events;
  const TDialogRun run = RunDialog(
      dialogs, dkMessageBox, exception, events,
      [](HWND window, const SeenDialog&, int) { PostMessageA(window, WM_COMMAND, IDOK, 0); }, 1,
      "Something broke");
  ASSERT_TRUE(run.answered);
  const auto& c = run.seen[0].controls;
  EXPECT_TRUE(std::any_of(c.begin(), c.end(), [](const SeenControl& control) {
    return control.text == "the filter's own message";
  }));
}

// events.detailed stays nullptr, so DetailedDialog() hands in no dialog for dkDetailed.
TEST(Dispatcher, DetailedKindWithoutItsDialog_FallsBackToTheMessageBox) {
  TExceptionDialogs dialogs;
  TDovaroModuleOptions options;
  TRecordingEvents events;
  const TDialogRun run = RunDialog(
      dialogs, dkDetailed, ExceptionFor(options), events,
      [](HWND window, const SeenDialog&, int) { PostMessageA(window, WM_COMMAND, IDOK, 0); });
  ASSERT_TRUE(run.answered) << "the message box stands in for a dialog that cannot be shown "
                               "(the events hand in no detailed dialog)";
  EXPECT_EQ(run.kind, dkNone);
  EXPECT_FALSE(run.choices.Failed);
  EXPECT_TRUE(events.warnings.empty());
}

// AskReproduceSteps is not run through RunDialog, so this test starts its own answering thread.
// CaptureWorkArea is called first so that WorkArea() gives the area the window is centred in, used
// in the check at the end.
TEST(ReproduceRequest, LiveWindow_TextsLayoutAndTheTypedTextKeptOnEscape) {
  TExceptionDialogs dialogs;
  dialogs.CaptureWorkArea();
  TDovaroModuleOptions options;
  options.ReproduceNote = "the note so far";
  SeenDialog seen;
  std::thread answering([&] {
    HWND window = WaitForDialog(GetCurrentProcessId(), "Request");
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(WaitUntilDrawn(window));
    seen = ReadDialog(window);
    EXPECT_TRUE(SaveWindowPng(window, ScreenshotPath("reproduce-request")));
    HWND edit = GetDlgItem(window, IDC_REQUEST_EDIT);
    // The text is typed with leading and trailing blanks so that the last check can show they are
    // trimmed when stored.
    SendMessageA(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("  1. open\r\n2. press save  "));
    // Escape closes the request, but the typed text is still expected in options.ReproduceNote.
    PressKey(edit, VK_ESCAPE);
    WaitUntilGone(window);
  });
  dialogs.AskReproduceSteps(ExceptionFor(options));
  answering.join();
  EXPECT_EQ(seen.caption, "Request");
  ASSERT_NE(seen.Control(IDC_REQUEST_LABEL), nullptr);
  EXPECT_EQ(seen.Control(IDC_REQUEST_LABEL)->text,
            "Please describe the steps to reproduce the error:");
  EXPECT_EQ(seen.Control(IDC_REQUEST_OK)->text, "&OK");
  // The edit opens holding the note kept from earlier.
  EXPECT_EQ(seen.Control(IDC_REQUEST_EDIT)->text, "the note so far");
  const int width = seen.windowRect.right - seen.windowRect.left;
  const RECT label = seen.Control(IDC_REQUEST_LABEL)->rect;
  const RECT edit = seen.Control(IDC_REQUEST_EDIT)->rect;
  const RECT button = seen.Control(IDC_REQUEST_OK)->rect;
  EXPECT_EQ(label.left, 10);
  EXPECT_EQ(label.top, 10);
  // The label's right edge is 17 pixels inside the window's. For a window 400 wide, the label
  // spans 10..383.
  EXPECT_EQ(label.right - label.left, width - 27);
  EXPECT_EQ(edit.left, 10);
  // The edit's top is the label's height plus 14, which with the label at top 10 leaves a 4-pixel
  // gap under the label.
  EXPECT_EQ(edit.top, label.bottom - label.top + 14);
  // For a 400-wide window the button spans 308..383, so its right edge lines up with the label's.
  EXPECT_EQ(button.left, width - 27 - 65);
  EXPECT_EQ(button.right - button.left, 75);
  EXPECT_EQ(button.bottom - button.top, 23);
  // The window's own size is centred in the captured work area, and its left and top must match.
  const TDialogRect centred =
      CentredIn(dialogs.WorkArea(), width, seen.windowRect.bottom - seen.windowRect.top);
  EXPECT_EQ(seen.windowRect.left, centred.Left);
  EXPECT_EQ(seen.windowRect.top, centred.Top);
  // Stored text is "  1. open\r\n2. press save  " with the outer blanks removed and the inner line
  // break kept.
  EXPECT_EQ(options.ReproduceNote, "1. open\r\n2. press save");
}
