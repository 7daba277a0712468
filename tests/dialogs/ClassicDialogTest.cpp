// The classic exception dialog as a live window: its texts, which controls
// each option combination shows, the positions the layout rules give, the
// buttons' outcomes, the e-mail address kept for next time and auto-close.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <set>

#include "dialogs/EDialogFrame.h"
#include "dialogs/EDialogResources.h"
#include "core/ECoreSystemServices.h"
#include "tests/dialogs/DialogDriver.h"
#include "tools/window_capture/WindowCapture.h"

namespace {

// Collects the visible ids into a set, so a test can compare them with EXPECT_EQ or count()
// regardless of their order, and a repeated id counts once.
std::set<int> Visible(const SeenDialog& seen) {
  const std::vector<int> ids = seen.VisibleIds();
  return {ids.begin(), ids.end()};
}

// Falls back to a text that names the id when the dialog had no such control, so a failed
// EXPECT_EQ shows which control was missing instead of dereferencing null.
std::string Text(const SeenDialog& seen, int id) {
  const SeenControl* control = seen.Control(id);
  return control ? control->text : "(no control " + std::to_string(id) + ")";
}

// Writes an empty address under the dialog's e-mail key. Tests that expect an empty e-mail field
// call it first, and the e-mail test calls it again at its end so that its address does not reach
// later tests.
void ForgetStoredEmail() {
  IniWrite(kDialogSettingsFile, kUserSection, kEmailKey, "");
}

// One timer's ticks of a dialog, counted as the dialog's thread takes them
// from its queue (a message hook on that thread), so that a test follows the
// dialog's own clock instead of keeping one. One at a time.
class TTimerTicks {
 public:
  // The semaphore's maximum of 1 << 30 lets every tick add one count, so ticks taken while the
  // test is busy are kept for later Next() calls. current_ is set before the hook exists, so the
  // hook never sees a tick without knowing the instance. The hook is installed only on the
  // dialog's thread.
  TTimerTicks(HWND dialog, UINT_PTR timer)
      : dialog_(dialog), timer_(timer), ticks_(CreateSemaphoreA(nullptr, 0, 1 << 30, nullptr)) {
    current_ = this;
    hook_ =
        SetWindowsHookExA(WH_GETMESSAGE, &Hook, nullptr, GetWindowThreadProcessId(dialog, nullptr));
  }
  // Unhooks first, so the hook is no longer called once current_ is cleared and the semaphore it
  // releases is closed. current_ is one static pointer, so only one instance may be alive at a
  // time.
  ~TTimerTicks() {
    if (hook_) UnhookWindowsHookEx(hook_);
    current_ = nullptr;
    CloseHandle(ticks_);
  }
  TTimerTicks(const TTimerTicks&) = delete;
  TTimerTicks& operator=(const TTimerTicks&) = delete;

  // True once the next tick was taken; false after a generous bound.
  bool Next() const { return hook_ && WaitForSingleObject(ticks_, 60000) == WAIT_OBJECT_0; }

 private:
  // Runs on the dialog's thread for each message that GetMessage or PeekMessage hands out there.
  // removal is PM_REMOVE only when the message actually leaves the queue, so a peek without
  // removal is never counted as a tick.
  static LRESULT CALLBACK Hook(int code, WPARAM removal, LPARAM message) {
    const auto* taken = reinterpret_cast<const MSG*>(message);
    const TTimerTicks* ticks = current_;
    // Only WM_TIMER for this dialog and this timer id counts. Other timers of the same window,
    // such as keep-in-front while auto-close is watched, are ignored.
    if (code == HC_ACTION && removal == PM_REMOVE && ticks && taken->message == WM_TIMER &&
        taken->hwnd == ticks->dialog_ && taken->wParam == ticks->timer_) {
      ReleaseSemaphore(ticks->ticks_, 1, nullptr);
    }
    // Always passes the message on, so the dialog still handles every tick it takes.
    return CallNextHookEx(nullptr, code, removal, message);
  }

  // Atomic because the test thread writes it while the hook reads it on the dialog's thread.
  static inline std::atomic<const TTimerTicks*> current_{nullptr};
  HWND dialog_;
  UINT_PTR timer_;
  HANDLE ticks_;
  HHOOK hook_ = nullptr;
};

// SPI_GETWORKAREA gives the primary monitor's work area. The live-window test compares it with the
// area the dialogs captured.
TDialogRect PrimaryWorkArea() {
  RECT area{};
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
  return {area.left, area.top, area.right, area.bottom};
}

}  // namespace

TEST(ClassicDialog, LiveWindow_CaptionTextsAndLayout) {
  // Clears any stored address, so the e-mail field is expected to be empty.
  ForgetStoredEmail();
  TDovaroModuleOptions options;
  OfferSending(options);
  options.SetLogFlags(static_cast<std::uint8_t>(options.LogFlags() | LogAddReproduceText));
  options.SetDialogFlags(static_cast<std::uint16_t>(options.DialogFlags() | DlgShowHelpButton));
  options.ReproduceNote = "opened the settings";
  TExceptionDialogs dialogs;
  dialogs.CaptureWorkArea();
  TRecordingEvents events;
  // A handled count of 4 makes the terminate box show. The option-combination test has it hidden
  // at 3 and shown at 4.
  const TDialogRun run =
      RunDialog(dialogs, dkClassic, ExceptionFor(options, 4), events,
                [](HWND window, const SeenDialog&, int) {
                  EXPECT_TRUE(SaveWindowPng(window, ScreenshotPath("classic-dialog")));
                  ClickButton(window, IDC_CLASSIC_DONT_SEND);
                });
  ASSERT_TRUE(run.answered);
  ASSERT_EQ(run.seen.size(), 1u);
  const SeenDialog& seen = run.seen[0];
  EXPECT_EQ(seen.caption, "Error occurred");
  EXPECT_EQ(Text(seen, IDC_CLASSIC_HEADER),
            "The application has encountered a problem. We are sorry for the inconvenience.");
  EXPECT_EQ(Text(seen, IDC_CLASSIC_MESSAGE),
            "Access violation at address 00401234. Write of address 00000010.");
  EXPECT_EQ(Text(seen, IDC_CLASSIC_TERMINATE), "Restart application.");
  EXPECT_EQ(Text(seen, IDC_CLASSIC_TELL), "Please tell us about this problem.");
  EXPECT_EQ(Text(seen, IDC_CLASSIC_REPORT),
            "We have created an error report that you can send to us. We will treat this report "
            "as confidential and anonymous.");
  EXPECT_EQ(Text(seen, IDC_CLASSIC_DETAILS),
            "To see what data the error report contains, click here.");
  EXPECT_EQ(Text(seen, IDC_CLASSIC_QUESTION),
            "What were you doing when the problem happened (optional)?");
  EXPECT_EQ(Text(seen, IDC_CLASSIC_REPRODUCE), "opened the settings");
  EXPECT_EQ(Text(seen, IDC_CLASSIC_EMAIL_LABEL), "Email address (optional):");
  EXPECT_EQ(Text(seen, IDC_CLASSIC_EMAIL), "");
  EXPECT_EQ(Text(seen, IDC_CLASSIC_HELP), "&Help");
  EXPECT_EQ(Text(seen, IDC_CLASSIC_SEND), "&Send Error Report");
  EXPECT_EQ(Text(seen, IDC_CLASSIC_DONT_SEND), "&Don't Send");
  EXPECT_EQ(Visible(seen),
            (std::set<int>{IDC_CLASSIC_HEADER, IDC_CLASSIC_MESSAGE, IDC_CLASSIC_TERMINATE,
                           IDC_CLASSIC_TELL, IDC_CLASSIC_REPORT, IDC_CLASSIC_QUESTION,
                           IDC_CLASSIC_REPRODUCE, IDC_CLASSIC_EMAIL_LABEL, IDC_CLASSIC_EMAIL,
                           IDC_CLASSIC_HELP, IDC_CLASSIC_SEND, IDC_CLASSIC_DONT_SEND}))
      << "no detailed dialog handed in: no details link";
  EXPECT_TRUE(seen.Control(IDC_CLASSIC_SEND)->defaultButton);

  // The layout rules, read back from the live window.
  for (int id : {IDC_CLASSIC_HEADER, IDC_CLASSIC_MESSAGE, IDC_CLASSIC_TERMINATE, IDC_CLASSIC_TELL,
                 IDC_CLASSIC_REPORT, IDC_CLASSIC_QUESTION, IDC_CLASSIC_REPRODUCE}) {
    SCOPED_TRACE(id);
    const RECT r = seen.Control(id)->rect;
    EXPECT_EQ(r.left, 8);
    EXPECT_EQ(r.right - r.left, 356);
  }
  EXPECT_EQ(seen.Control(IDC_CLASSIC_MESSAGE)->rect.top, 59);
  const RECT header = seen.Control(IDC_CLASSIC_HEADER)->rect;
  // Checks the midpoint of the header rather than its top. For example, top 18 and bottom 34 give
  // 26.
  EXPECT_NEAR(header.top + (header.bottom - header.top) / 2.0, 26, 1)
      << "the header is centred in the top 52 pixels";
  const RECT send = seen.Control(IDC_CLASSIC_SEND)->rect;
  const RECT dontSend = seen.Control(IDC_CLASSIC_DONT_SEND)->rect;
  // Don't Send ends 14 pixels short of the 419-pixel window width. Send lies left of it, and both
  // are at least 75 pixels wide.
  EXPECT_EQ(dontSend.right, 405);
  EXPECT_LT(send.right, dontSend.left);
  EXPECT_GE(dontSend.right - dontSend.left, 75);
  EXPECT_GE(send.right - send.left, 75);
  EXPECT_EQ(seen.Control(IDC_CLASSIC_HELP)->rect.left, 8);
  const int width = seen.windowRect.right - seen.windowRect.left;
  const int height = seen.windowRect.bottom - seen.windowRect.top;
  EXPECT_EQ(width, 419);
  EXPECT_GE(seen.clientRect.bottom, send.bottom) << "as high as its content";
  // Centring is checked against the area captured by CaptureWorkArea, the same one compared with
  // the primary work area below.
  const TDialogRect centred = CentredIn(dialogs.WorkArea(), width, height);
  EXPECT_EQ(seen.windowRect.left, centred.Left);
  EXPECT_EQ(seen.windowRect.top, centred.Top);
  EXPECT_EQ(dialogs.WorkArea(), PrimaryWorkArea()) << "one monitor: its work area";

  // Don't Send leads to no further dialog, no send choice, and no requests or warnings to the
  // events.
  EXPECT_EQ(run.kind, dkNone);
  EXPECT_FALSE(run.choices.SendChosen);
  EXPECT_TRUE(events.requests.empty());
  EXPECT_TRUE(events.warnings.empty());
}

TEST(ClassicDialog, OptionCombinations_ShowAndHideTheirControls) {
  // One case per row. An id in neither shown nor hidden is not checked for that row.
  struct TRow {
    const char* name;
    std::function<void(TDovaroModuleOptions&)> setUp;
    std::uint32_t handled;
    bool duplicate;
    std::set<int> shown;
    std::set<int> hidden;
  };
  // Leaves the defaults, under which sending is not offered.
  const auto none = [](TDovaroModuleOptions&) {};
  const auto offer = [](TDovaroModuleOptions& o) { OfferSending(o); };
  const TRow rows[] = {
      {"sending offered",
       offer,
       1,
       false,
       {IDC_CLASSIC_TELL, IDC_CLASSIC_REPORT, IDC_CLASSIC_EMAIL_LABEL, IDC_CLASSIC_EMAIL,
        IDC_CLASSIC_SEND, IDC_CLASSIC_DONT_SEND},
       {IDC_CLASSIC_TERMINATE, IDC_CLASSIC_QUESTION, IDC_CLASSIC_REPRODUCE, IDC_CLASSIC_HELP}},
      {"no delivery",
       none,
       1,
       false,
       {IDC_CLASSIC_DONT_SEND},
       {IDC_CLASSIC_TELL, IDC_CLASSIC_REPORT, IDC_CLASSIC_EMAIL, IDC_CLASSIC_SEND}},
      {"not offered by the flags",
       [](TDovaroModuleOptions& o) {
         OfferSending(o);
         o.SetDialogFlags(static_cast<std::uint16_t>(o.DialogFlags() & ~DlgOfferSending));
       },
       1,
       false,
       {IDC_CLASSIC_DONT_SEND},
       {IDC_CLASSIC_TELL, IDC_CLASSIC_SEND, IDC_CLASSIC_EMAIL}},
      {"a duplicate",
       offer,
       1,
       true,
       {IDC_CLASSIC_DONT_SEND},
       {IDC_CLASSIC_TELL, IDC_CLASSIC_SEND}},
      {"mail through the mail program only",
       [](TDovaroModuleOptions& o) {
         OfferSending(o);
         o.SetWebDelivery(0);
         o.SetMailDelivery(1);
       },
       1,
       false,
       {IDC_CLASSIC_TELL, IDC_CLASSIC_SEND},
       {IDC_CLASSIC_EMAIL_LABEL, IDC_CLASSIC_EMAIL}},
      {"reproduce text",
       [](TDovaroModuleOptions& o) {
         o.SetLogFlags(static_cast<std::uint8_t>(o.LogFlags() | LogAddReproduceText));
       },
       1,
       false,
       {IDC_CLASSIC_QUESTION, IDC_CLASSIC_REPRODUCE},
       {}},
      {"help button",
       [](TDovaroModuleOptions& o) {
         o.SetDialogFlags(static_cast<std::uint16_t>(o.DialogFlags() | DlgShowHelpButton));
       },
       1,
       false,
       {IDC_CLASSIC_HELP},
       {}},
      {"terminate box at TerminateButtonAfter", none, 3, false, {}, {IDC_CLASSIC_TERMINATE}},
      {"terminate box after TerminateButtonAfter", none, 4, false, {IDC_CLASSIC_TERMINATE}, {}},
      {"terminate box without an action",
       [](TDovaroModuleOptions& o) { o.SetTerminateAction(0); },
       9,
       false,
       {},
       {IDC_CLASSIC_TERMINATE}},
  };
  // One dialogs object serves every row, so each row also checks that a previous run leaves
  // nothing behind.
  TExceptionDialogs dialogs;
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.name);
    TDovaroModuleOptions options;
    row.setUp(options);
    TDialogException exception = ExceptionFor(options, row.handled);
    exception.Duplicate = row.duplicate;
    TRecordingEvents events;
    const TDialogRun run = RunDialog(
        dialogs, dkClassic, exception, events,
        [](HWND window, const SeenDialog&, int) { PostMessageA(window, WM_CLOSE, 0, 0); });
    ASSERT_TRUE(run.answered);
    const std::set<int> visible = Visible(run.seen[0]);
    for (int id : row.shown) EXPECT_TRUE(visible.count(id)) << "shown: " << id;
    for (int id : row.hidden) EXPECT_FALSE(visible.count(id)) << "hidden: " << id;
    const SeenDialog& seen = run.seen[0];
    // Whenever sending is not offered, Send is disabled and Don't Send becomes a default OK
    // button. It stays at right edge 405, where Don't Send sits in the full layout.
    if (!SendingOffered(options, row.duplicate)) {
      EXPECT_FALSE(seen.Control(IDC_CLASSIC_SEND)->enabled);
      EXPECT_EQ(Text(seen, IDC_CLASSIC_DONT_SEND), "&OK");
      EXPECT_TRUE(seen.Control(IDC_CLASSIC_DONT_SEND)->defaultButton);
      EXPECT_EQ(seen.Control(IDC_CLASSIC_DONT_SEND)->rect.right, 405);
    }
  }
  TDovaroModuleOptions terminate;
  // Action 1 turns the box's text from the default "Restart application." into "Terminate
  // application.".
  terminate.SetTerminateAction(1);
  TRecordingEvents events;
  const TDialogRun run =
      RunDialog(dialogs, dkClassic, ExceptionFor(terminate, 4), events,
                [](HWND window, const SeenDialog&, int) { PostMessageA(window, WM_CLOSE, 0, 0); });
  ASSERT_TRUE(run.answered);
  EXPECT_EQ(Text(run.seen[0], IDC_CLASSIC_TERMINATE), "Terminate application.");
}

TEST(ClassicDialog, Buttons_GiveTheirOutcomes) {
  // rounds is how often the dialog is shown. withdrawals and closeOnCustom set how the recording
  // events answer. The last four fields are the expected outcome.
  struct TRow {
    const char* name;
    std::function<void(HWND)> answer;
    int rounds;
    int withdrawals;
    bool closeOnCustom;
    bool sendChosen;
    std::vector<std::uint8_t> requests;
    int confirmations;
    int customClicks;
  };
  const auto click = [](int id) { return [id](HWND w) { ClickButton(w, id); }; };
  // Checks the restart box with a posted BM_CLICK, then presses the button.
  const auto checkThen = [](int id) {
    return [id](HWND w) {
      PostMessageA(GetDlgItem(w, IDC_CLASSIC_TERMINATE), BM_CLICK, 0, 0);
      ClickButton(w, id);
    };
  };
  // Send is the default button, so a close request keeps Send chosen. A checked restart box on
  // Send gives one confirmation and request 2. Escape after checking it gives neither.
  const TRow rows[] = {
      {"send", click(IDC_CLASSIC_SEND), 1, 0, false, true, {}, 0, 0},
      {"don't send", click(IDC_CLASSIC_DONT_SEND), 1, 0, false, false, {}, 0, 0},
      {"escape",
       [](HWND w) { PressKey(GetDlgItem(w, IDC_CLASSIC_SEND), VK_ESCAPE); },
       1,
       0,
       false,
       false,
       {},
       0,
       0},
      {"close request keeps the default choice",
       [](HWND w) { PostMessageA(w, WM_CLOSE, 0, 0); },
       1,
       0,
       false,
       true,
       {},
       0,
       0},
      {"restart box checked", checkThen(IDC_CLASSIC_SEND), 1, 0, false, true, {2}, 1, 0},
      {"restart box withdrawn by a handler: shown again",
       checkThen(IDC_CLASSIC_DONT_SEND),
       2,
       1,
       false,
       false,
       {},
       1,
       0},
      {"restart box checked, then escape",
       [](HWND w) {
         PostMessageA(GetDlgItem(w, IDC_CLASSIC_TERMINATE), BM_CLICK, 0, 0);
         PressKey(GetDlgItem(w, IDC_CLASSIC_SEND), VK_ESCAPE);
       },
       1,
       0,
       false,
       false,
       {},
       0,
       0},
      {"help button that closes", click(IDC_CLASSIC_HELP), 1, 0, true, true, {}, 0, 1},
  };
  TExceptionDialogs dialogs;
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.name);
    TDovaroModuleOptions options;
    OfferSending(options);
    // The help button is shown so that the last row has a custom button to click.
    options.SetDialogFlags(static_cast<std::uint16_t>(options.DialogFlags() | DlgShowHelpButton));
    TRecordingEvents events;
    events.withdrawals = row.withdrawals;
    events.closeOnCustomButton = row.closeOnCustom;
    const TDialogRun run = RunDialog(
        dialogs, dkClassic, ExceptionFor(options, 4), events,
        [&](HWND w, const SeenDialog&, int round) {
          // Only the first round gives the row's answer. Any later round just closes with Don't
          // Send.
          if (round == 0) {
            row.answer(w);
          } else {
            ClickButton(w, IDC_CLASSIC_DONT_SEND);
          }
        },
        row.rounds);
    ASSERT_TRUE(run.answered);
    EXPECT_EQ(run.seen.size(), static_cast<std::size_t>(row.rounds));
    EXPECT_EQ(run.kind, dkNone);
    EXPECT_EQ(run.choices.SendChosen, row.sendChosen);
    EXPECT_EQ(events.confirmations, row.confirmations);
    EXPECT_EQ(events.customClicks, row.customClicks);
    EXPECT_EQ(events.requests, row.requests);
  }
}

TEST(ClassicDialog, EmailAddress_StoredAndOfferedNextTimeAnInvalidOneRefused) {
  ForgetStoredEmail();
  TExceptionDialogs dialogs;
  TDovaroModuleOptions options;
  OfferSending(options);
  TRecordingEvents first;
  RunDialog(dialogs, dkClassic, ExceptionFor(options), first, [](HWND w, const SeenDialog&, int) {
    // Surrounding spaces are typed on purpose: the events and the settings file both receive the
    // trimmed address.
    TypeInto(GetDlgItem(w, IDC_CLASSIC_EMAIL), "  user@example.com ");
    ClickButton(w, IDC_CLASSIC_DONT_SEND);
  });
  EXPECT_EQ(first.emails, std::vector<std::string>{"user@example.com"});
  EXPECT_EQ(IniRead(kDialogSettingsFile, kUserSection, kEmailKey, "?"), "user@example.com");

  TRecordingEvents second;
  std::vector<SeenDialog> errorBoxes;
  const TDialogRun run = RunDialog(
      dialogs, dkClassic, ExceptionFor(options), second, [&](HWND w, const SeenDialog&, int) {
        HWND email = GetDlgItem(w, IDC_CLASSIC_EMAIL);
        // WM_SETTEXT replaces the address offered from the previous run.
        SendMessageA(email, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("nobody"));
        ClickButton(w, IDC_CLASSIC_SEND);
        // An invalid address stops Send with an error box. The callback reads that box, closes it
        // with IDOK, and checks that the dialog itself is still open.
        HWND box = WaitForDialog(GetCurrentProcessId(), "Error.");
        ASSERT_NE(box, nullptr);
        errorBoxes.push_back(ReadDialog(box));
        PostMessageA(box, WM_COMMAND, IDOK, 0);
        WaitUntilGone(box);
        EXPECT_TRUE(IsWindowVisible(w)) << "the dialog stays open";
        // An empty address is then accepted. It is neither reported to the events nor stored, so
        // the earlier address stays in the settings file.
        SendMessageA(email, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""));
        ClickButton(w, IDC_CLASSIC_SEND);
      });
  ASSERT_TRUE(run.answered);
  EXPECT_EQ(Text(run.seen[0], IDC_CLASSIC_EMAIL), "user@example.com") << "offered again";
  ASSERT_EQ(errorBoxes.size(), 1u);
  const auto& controls = errorBoxes[0].controls;
  EXPECT_TRUE(std::any_of(controls.begin(), controls.end(),
                          [](const SeenControl& c) { return c.text == "Invalid email."; }));
  EXPECT_TRUE(second.emails.empty()) << "an empty address is accepted and not stored";
  EXPECT_TRUE(run.choices.SendChosen);
  EXPECT_EQ(IniRead(kDialogSettingsFile, kUserSection, kEmailKey, "?"), "user@example.com");
  ForgetStoredEmail();
}

TEST(ClassicDialog, AutoClose_ClosesAfterTheSecondsAndAKeyPressRestartsTheCount) {
  TExceptionDialogs dialogs;
  TDovaroModuleOptions options;
  // With nothing pressed, the dialog closes by itself after 2 seconds and keeps the default Send
  // choice.
  options.SetDialogAutoCloseSecs(2);
  TRecordingEvents events;
  const TDialogRun quiet = RunDialog(dialogs, dkClassic, ExceptionFor(options), events,
                                     [](HWND, const SeenDialog&, int) {});
  ASSERT_TRUE(quiet.answered);
  EXPECT_EQ(quiet.kind, dkNone) << "closed by itself";
  EXPECT_TRUE(quiet.choices.SendChosen) << "no button pressed: the default stays";

  options.SetDialogAutoCloseSecs(3);
  // Both flags start true so that the loop runs. It stops at the first missed tick or once the
  // dialog is gone, and the flags keep those results.
  bool stayedOpen = true;
  bool ticked = true;
  const TDialogRun busy = RunDialog(dialogs, dkClassic, ExceptionFor(options), events,
                                    [&](HWND w, const SeenDialog&, int) {
                                      // A key press after each of six ticks, twice the seconds
                                      // it closes after: each press restarts the count.
                                      const TTimerTicks ticks(w, kAutoCloseTimer);
                                      for (int i = 0; i < 6 && ticked && stayedOpen; ++i) {
                                        ticked = ticks.Next();
                                        stayedOpen = IsWindowVisible(w) != FALSE;
                                        PressKey(GetDlgItem(w, IDC_CLASSIC_DONT_SEND), VK_SHIFT);
                                      }
                                    });
  // After the callback returns, no more keys come, so the dialog closes on its own.
  ASSERT_TRUE(busy.answered);
  EXPECT_TRUE(ticked) << "the auto-close timer ticks";
  EXPECT_TRUE(stayedOpen) << "key presses keep it open";
  EXPECT_EQ(busy.kind, dkNone) << "and it closes once they stop";
}

namespace {

// A visible top-level window of this process with no owner, used to compete with the dialog for
// the foreground.
HWND PlainWindow(const char* caption) {
  return CreateWindowA("STATIC", caption, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20, 240, 120,
                       nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
}

}  // namespace

TEST(ClassicDialog, KeepInFront_AnEarlierWindowOfTheProcessYieldsALaterOneStays) {
  // Created before the dialog opens, so it counts as an earlier window of the process.
  HWND earlier = PlainWindow("a window open before the dialog");
  TExceptionDialogs dialogs;
  TDovaroModuleOptions options;
  TRecordingEvents events;
  bool dialogBack = false;
  bool laterStays = false;
  const TDialogRun run = RunDialog(dialogs, dkClassic, ExceptionFor(options), events,
                                   [&](HWND w, const SeenDialog&, int) {
                                     // Follows the keep-in-front timer: each tick is a moment when
                                     // the dialog may take the foreground back.
                                     const TTimerTicks ticks(w, kKeepInFrontTimer);
                                     // Hands the foreground to the earlier window, then waits up
                                     // to 100 ticks for the dialog to have it again.
                                     SetForegroundWindow(earlier);
                                     // A tick is taken before it is handled: the one after it
                                     // shows what it did.
                                     for (int i = 0; i < 100 && !dialogBack && ticks.Next(); ++i)
                                       dialogBack = i > 0 && GetForegroundWindow() == w;
                                     // Created while the dialog is open, so the dialog must let it
                                     // keep the front for 10 ticks.
                                     HWND later = PlainWindow("a window opened after the dialog");
                                     SetForegroundWindow(later);
                                     laterStays = true;
                                     for (int i = 0; i < 10 && laterStays; ++i)
                                       laterStays = ticks.Next() && GetForegroundWindow() == later;
                                     DestroyWindow(later);
                                     ClickButton(w, IDC_CLASSIC_DONT_SEND);
                                   });
  // The earlier window outlives the dialog run, so it is destroyed only after RunDialog returns.
  DestroyWindow(earlier);
  ASSERT_TRUE(run.answered);
  EXPECT_TRUE(dialogBack) << "the dialog takes the front back from the earlier window";
  EXPECT_TRUE(laterStays) << "a window opened after the dialog stays in front";
}
