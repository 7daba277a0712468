// The detailed dialog as a live window: its collapsed and detailed sizes,
// the tabs and their pages' contents, folding a thread's block, the bottom
// area, the buttons' outcomes, the settings in "ZuderaDod.ini", the hand-off
// to the development environment, the classic dialog's details link and the
// own look's pixels. Pictures of it go to build/bin/screenshots/.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "dialogs/EDialogResources.h"
#include "dialogs/EOwnLook.h"
#include "dialogs/detailed/EDetailedLayout.h"
#include "dialogs/detailed/EDevelopmentHandOff.h"
#include "dialogs/detailed/EListViewWindow.h"
#include "tests/dialogs/DetailedDriver.h"
#include "tests/mailclient/standin/StandinJournal.h"
#include "tests/support/TempFolder.h"
#include "tools/window_capture/WindowCapture.h"

namespace {

// One line with no "\r\n" in it, so ExpectedCollapsed below measures a single message line plus
// the line of check boxes.
constexpr char kShortMessage[] = "Access violation at address 00401234. Write of address 00000010.";

const SeenControl& Control(const SeenDialog& seen, int id) {
  static const SeenControl kNone;
  const SeenControl* control = seen.Control(id);
  EXPECT_NE(control, nullptr) << "control " << id;
  return control ? *control : kNone;
}

int Width(const RECT& r) {
  // A RECT's right edge is exclusive, so {0, 0, 745, 502} gives a width of 745.
  return r.right - r.left;
}
int Height(const RECT& r) {
  return r.bottom - r.top;
}
// A rectangle's left, top, right and bottom, comparable and printable.
std::array<LONG, 4> Edges(const RECT& r) {
  return {r.left, r.top, r.right, r.bottom};
}

// The collapsed window's size by the rules, measured here in the same fonts.
TCollapsedSize ExpectedCollapsed(const TDovaroModuleOptions& options, const std::string& message,
                                 int extra, int captionHeight) {
  const TDialogFonts fonts;
  TCollapsedInput in;
  // Splits the message at each "\r\n" and measures every part in the message font. After a line is
  // pushed, `at` jumps past the two separator characters. The long message below has one
  // separator, so it yields two widths here.
  std::size_t at = 0;
  for (std::size_t end; (end = message.find("\r\n", at)) != std::string::npos; at = end + 2)
    in.LineWidths.push_back(
        TextWidth(nullptr, fonts.Message, message.substr(at, end - at).c_str()));
  // The rest after the last separator is always pushed, so a message with no "\r\n" (or an empty
  // one) still counts as exactly one line.
  in.LineWidths.push_back(TextWidth(nullptr, fonts.Message, message.substr(at).c_str()));
  // The send and clipboard box captions, joined by four spaces, are measured as one more line. A
  // pair of labels wider than every message line therefore sets the width passed to CollapsedSize.
  const std::string boxes =
      options.Text(TTextId::SendCheckBox) + "    " + options.Text(TTextId::ClipboardCheckBox);
  in.LineWidths.push_back(TextWidth(nullptr, fonts.Message, boxes.c_str()));
  // Frame sizes come from the system metrics, while the caption height is left to the caller; this
  // file's callers pass SM_CYCAPTION.
  in.LineHeight = LineHeight(nullptr, fonts.Message);
  in.FrameWidth = GetSystemMetrics(SM_CXFIXEDFRAME);
  in.FrameHeight = GetSystemMetrics(SM_CYFIXEDFRAME);
  in.CaptionHeight = captionHeight;
  in.ExtraHeight = extra;
  return CollapsedSize(in);
}

}  // namespace

// Runs once with a one-line message, saving a picture, and once with a long two-line one. Each run
// checks that the collapsed window has the rule size and is centred. It then expands with the
// details button, checks the default expanded geometry, and collapses again to see the rule size
// come back.
TEST(DetailedDialog, Sizes_CollapsedByTheRulesDetailedFromTheDefaultsCentredWithTheDetailsTexts) {
  // A long first line and a short second line after "\r\n", so ExpectedCollapsed gets two message
  // widths plus the check-box line.
  const std::string longMessage =
      "The database engine could not open the alias BRISOLE because the configuration file "
      "C:\\Program Files\\Common Files\\Borland Shared\\BDE\\IDAPI32.CFG is locked by another "
      "program that has been running since the morning, and the retry limit was reached.\r\n"
      "Second line of the message.";
  struct TRow {
    const char* name;
    std::string message;
    const char* picture;
  };
  // Only the short row names a picture; the nullptr of the long row skips the screenshot in the
  // callback.
  const TRow rows[] = {{"short", kShortMessage, "detailed-collapsed"},
                       {"long", longMessage, nullptr}};
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.name);
    // Stored settings from an earlier run would move or resize the dialog, and every expectation
    // below assumes the default, centred geometry, so they are forgotten before each row.
    ForgetDetailedSettings();
    TDetailedFixture fixture;
    TDovaroModuleOptions options;
    OfferSending(options);  // sending, the screenshot and the copy box: 34 more pixels
    TExceptionDialogs dialogs;
    // Fixes the work area that WorkArea() returns below, so the centring checks compare against
    // the same rectangle the dialog was placed in.
    dialogs.CaptureWorkArea();
    TRecordingEvents events;
    // The recording events are given the fixture's detailed dialog object before the run, as in
    // every test below.
    events.detailed = fixture.Dialog.get();
    TDialogException exception = ExceptionFor(options);
    exception.Message = row.message;
    SeenDialog expanded;
    SeenDialog collapsedAgain;
    // The callback works in a fixed order: picture while collapsed, expand, paint and read,
    // collapse and read, then OK. Each ReadDialog records the state at that step for the checks
    // after the run.
    const TDialogRun run =
        RunDialog(dialogs, dkDetailed, exception, events, [&](HWND window, const SeenDialog&, int) {
          if (row.picture) {
            EXPECT_TRUE(SaveWindowPng(window, ScreenshotPath(row.picture)));
          }
          PressButton(window, IDC_DETAILED_DETAILS);
          PaintNow(window);
          expanded = ReadDialog(window);
          PressButton(window, IDC_DETAILED_DETAILS);
          collapsedAgain = ReadDialog(window);
          ClickButton(window, IDC_DETAILED_OK);
        });
    // Everything below reads run.seen[0], so the test stops here if the dialog was never answered.
    ASSERT_TRUE(run.answered);
    // The first recorded snapshot, which the checks treat as the collapsed state.
    const SeenDialog& collapsed = run.seen[0];
    EXPECT_EQ(collapsed.caption, "Error occurred");
    // 34 is the extra bottom height that OfferSending brings (send box, screenshot box and copy
    // box), added to the rule size.
    const TCollapsedSize size =
        ExpectedCollapsed(options, row.message, 34, GetSystemMetrics(SM_CYCAPTION));
    EXPECT_EQ(Width(collapsed.windowRect), size.WindowWidth);
    EXPECT_EQ(Height(collapsed.windowRect), size.WindowHeight);
    // The collapsed window must sit where CentredIn puts a window of exactly the rule size inside
    // the captured work area.
    const TDialogRect centred = CentredIn(dialogs.WorkArea(), size.WindowWidth, size.WindowHeight);
    EXPECT_EQ(collapsed.windowRect.left, centred.Left);
    EXPECT_EQ(collapsed.windowRect.top, centred.Top);
    EXPECT_EQ(Control(collapsed, IDC_DETAILED_MESSAGE).text, row.message);
    // The message starts at client point (48, 8), and the expanded layout in the settings test
    // keeps the same corner.
    EXPECT_EQ(Control(collapsed, IDC_DETAILED_MESSAGE).rect.left, 48);
    EXPECT_EQ(Control(collapsed, IDC_DETAILED_MESSAGE).rect.top, 8);
    EXPECT_EQ(Control(collapsed, IDC_DETAILED_DETAILS).text, "&Details >>");
    EXPECT_FALSE(Control(collapsed, IDC_DETAILED_TABS).visible);
    EXPECT_EQ(Control(collapsed, IDC_DETAILED_OK).text, "&OK");
    EXPECT_TRUE(Control(collapsed, IDC_DETAILED_OK).defaultButton);
    EXPECT_EQ(Control(collapsed, IDC_DETAILED_SEND).text, "&Send this error via Internet");
    EXPECT_EQ(Control(collapsed, IDC_DETAILED_SCREENSHOT).text, "&Attach a Screenshot image");
    EXPECT_EQ(Control(collapsed, IDC_DETAILED_COPY).text, "&Copy to Clipboard");
    EXPECT_FALSE(Control(collapsed, IDC_DETAILED_SEPARATOR).visible);

    // Once expanded, the details button shows "<<" and the message control swaps the exception's
    // own text for the fixed two-line lead-in.
    EXPECT_EQ(Control(expanded, IDC_DETAILED_DETAILS).text, "<< &Details");
    EXPECT_EQ(Control(expanded, IDC_DETAILED_MESSAGE).text,
              "An error has occurred during program execution.\r\nPlease read the following "
              "information for further details.");
    // The default expanded size is 745 by 468 plus the extra bottom height, here 502 in all. With
    // no extra height, the settings test expects plain 745 by 468.
    EXPECT_EQ(Width(expanded.windowRect), 745);
    EXPECT_EQ(Height(expanded.windowRect), 468 + 34);
    const TDialogRect centredExpanded = CentredIn(dialogs.WorkArea(), 745, 468 + 34);
    EXPECT_EQ(expanded.windowRect.left, centredExpanded.Left);
    EXPECT_EQ(expanded.windowRect.top, centredExpanded.Top);
    EXPECT_EQ(Control(expanded, IDC_DETAILED_TABS).rect.left, 4);
    EXPECT_EQ(Control(expanded, IDC_DETAILED_TABS).rect.top, 52);
    // Traced: with client bottom 470, the tabs end at 470 - 34 - 90 + 52 = 398. With no extra
    // height this becomes bottom - 38, as the settings test checks.
    EXPECT_EQ(Control(expanded, IDC_DETAILED_TABS).rect.bottom,
              expanded.clientRect.bottom - 34 - 90 + 52);
    // The buttons' line sits 32 above the extra bottom area. With 34 extra and client bottom 470,
    // the OK button's top is 404.
    EXPECT_EQ(Control(expanded, IDC_DETAILED_OK).rect.top, expanded.clientRect.bottom - 34 - 32);

    // Collapsing again gives back exactly the rule size. The expanded size has no effect on it.
    EXPECT_EQ(collapsedAgain.windowRect.right - collapsedAgain.windowRect.left, size.WindowWidth);
    EXPECT_EQ(collapsedAgain.windowRect.bottom - collapsedAgain.windowRect.top, size.WindowHeight);
    EXPECT_EQ(Control(collapsedAgain, IDC_DETAILED_DETAILS).text, "&Details >>");
    // Closing with OK is not a cancellation, even after the dialog was expanded and collapsed.
    EXPECT_FALSE(run.choices.Cancelled);
  }
}

// The tab strip holds General and Call Stack always, two more for each log flag, and six with
// both. The first tab is an index in the full order General, Call Stack, Modules, Processes,
// Assembler, CPU. With only the assembler flag, 4 (Assembler) lands on tab 2. With only the
// modules flag, 4 names an absent page, so General (0) is selected.
TEST(DetailedDialog, Tabs_ForEachLogFlagsCombinationAndTheFirstTab) {
  struct TRow {
    std::uint8_t logFlags;
    int firstTab;
    std::vector<std::string> tabs;
    int selected;
    const char* label;
  };
  const TRow rows[] = {
      {0, 0, {"General", "Call Stack"}, 0, "General Information"},
      {0, 1, {"General", "Call Stack"}, 1, "Call Stack Information"},
      {LogModulesAndProcesses,
       3,
       {"General", "Call Stack", "Modules", "Processes"},
       3,
       "Processes Information"},
      {LogAssemblerAndCpu,
       4,
       {"General", "Call Stack", "Assembler", "CPU"},
       2,
       "Assembler Information"},
      {LogModulesAndProcesses,
       4,
       {"General", "Call Stack", "Modules", "Processes"},
       0,
       "General Information"},
      {LogModulesAndProcesses | LogAssemblerAndCpu,
       5,
       {"General", "Call Stack", "Modules", "Processes", "Assembler", "CPU"},
       5,
       "CPU Information"},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(std::to_string(row.logFlags) + " first tab " + std::to_string(row.firstTab));
    TDetailedFixture fixture;
    TDovaroModuleOptions options;
    // The first tab is set here, and the log flags that decide which tabs exist are set on the
    // next line.
    OpenExpanded(options, row.firstTab);
    options.SetLogFlags(row.logFlags);
    TExceptionDialogs dialogs;
    TRecordingEvents events;
    events.detailed = fixture.Dialog.get();
    std::vector<std::string> tabs;
    int selected = -1;
    std::string label;
    const TDialogRun run = RunDialog(dialogs, dkDetailed, ExceptionFor(options), events,
                                     [&](HWND window, const SeenDialog&, int) {
                                       tabs = TabTexts(window);
                                       // TCM_GETCURSEL gives the zero-based index of the selected
                                       // tab, or -1 when none is selected; the -1 start then fails
                                       // the comparison.
                                       selected = static_cast<int>(SendDlgItemMessageA(
                                           window, IDC_DETAILED_TABS, TCM_GETCURSEL, 0, 0));
                                       label = PageLabel(window);
                                       ClickButton(window, IDC_DETAILED_OK);
                                     });
    ASSERT_TRUE(run.answered);
    EXPECT_EQ(tabs, row.tabs);
    EXPECT_EQ(selected, row.selected);
    EXPECT_EQ(label, row.label);
  }
}

// Walks all six tabs, with both log flag groups expected on, saving a picture of each. For every
// page it records the label, the content window's class and whether the page is the dialog's own
// child. Rich text pages must read back exactly as their report section, shown from the top. List
// pages must match the column captions and the cells built from the fixture's rows.
TEST(DetailedDialog, Pages_EachContentHoldsTheReportsSectionOrTheListsRows) {
  ForgetDetailedSettings();
  TDetailedFixture fixture;
  TDovaroModuleOptions options;
  OpenExpanded(options);
  TExceptionDialogs dialogs;
  TRecordingEvents events;
  events.detailed = fixture.Dialog.get();
  struct TPage {
    const char* label;
    const char* picture;
    const std::string* text;  // a rich text page's section
    std::vector<std::string> columns;
    std::vector<std::vector<std::string>> cells;
  };
  const TReportFixture& f = fixture.Report;
  const std::vector<TPage> pages = {
      {"General Information", "detailed-general", &fixture.Bug.GeneralText, {}, {}},
      {"Call Stack Information",
       "detailed-call-stack",
       nullptr,
       {"Address", "Module", "Unit", "Class", "Procedure/Method", "Line"},
       ExpectedCells(CallStackRows(f.Stack, options, fixture.Report.Threads), 6)},
      {"Modules Information",
       "detailed-modules",
       nullptr,
       {"Handle", "Name", "Description", "Version", "Size", "Modified", "Path"},
       ExpectedCells(ModuleRows(f.Snapshot.ModuleRecords), 7)},
      {"Processes Information",
       "detailed-processes",
       nullptr,
       {"ID", "Name", "Description", "Version", "Memory", "Priority", "Threads", "Path"},
       ExpectedCells(ProcessRows(f.Snapshot.ProcessRecords), 8)},
      {"Assembler Information", "detailed-assembler", &fixture.Bug.AssemblerText, {}, {}},
      {"CPU Information", "detailed-cpu", &fixture.Bug.CpuText, {}, {}},
  };
  struct TSeenPage {
    std::string label;
    std::string contentClass;
    std::string text;
    std::vector<std::string> columns;
    std::vector<std::vector<std::string>> cells;
    bool pageIsTheDialogsChild = false;
    LRESULT firstVisibleLine = -1;
  };
  std::vector<TSeenPage> seen;
  const TDialogRun run = RunDialog(
      dialogs, dkDetailed, ExceptionFor(options), events, [&](HWND window, const SeenDialog&, int) {
        for (std::size_t tab = 0; tab < pages.size(); ++tab) {
          // Tab 0 is already showing when the callback starts. If a later SelectTab fails, the
          // loop stops and the size assertion after the run reports the missing pages.
          if (tab > 0 && !SelectTab(window, static_cast<int>(tab), pages[tab].label)) break;
          PaintNow(window);
          EXPECT_TRUE(SaveWindowPng(window, ScreenshotPath(pages[tab].picture)));
          TSeenPage page;
          page.label = PageLabel(window);
          HWND content = PageContent(window);
          // 32 bytes are enough for both expected names, "RichEdit20A" and "SysListView32";
          // GetClassNameA truncates longer ones.
          char className[32] = {};
          GetClassNameA(content, className, sizeof className);
          page.contentClass = className;
          // The shown page window must be a direct child of the dialog, not of the tab control;
          // the check is made after the run.
          page.pageIsTheDialogsChild = GetParent(CurrentPage(window)) == window;
          if (pages[tab].text) {
            page.text = WindowText(content);
            // EM_GETFIRSTVISIBLELINE gives the zero-based top line, so 0 means the text is not
            // scrolled.
            page.firstVisibleLine = SendMessageA(content, EM_GETFIRSTVISIBLELINE, 0, 0);
          } else {
            page.columns = ColumnCaptions(content);
            page.cells = ListViewCells(content);
          }
          seen.push_back(page);
        }
        ClickButton(window, IDC_DETAILED_OK);
      });
  ASSERT_TRUE(run.answered);
  ASSERT_EQ(seen.size(), pages.size());
  for (std::size_t i = 0; i < pages.size(); ++i) {
    SCOPED_TRACE(pages[i].label);
    EXPECT_EQ(seen[i].label, pages[i].label);
    EXPECT_TRUE(seen[i].pageIsTheDialogsChild);
    if (pages[i].text) {
      EXPECT_EQ(seen[i].contentClass, "RichEdit20A");
      EXPECT_EQ(seen[i].text, *pages[i].text) << "the rich text read back as plain text";
      EXPECT_EQ(seen[i].firstVisibleLine, 0) << "shown from its start";
      // Without this, an empty section read back as an empty text would pass the equality check
      // above.
      EXPECT_FALSE(pages[i].text->empty());
    } else {
      EXPECT_EQ(seen[i].contentClass, "SysListView32");
      EXPECT_EQ(seen[i].columns, pages[i].columns);
      EXPECT_EQ(seen[i].cells, pages[i].cells) << "each cell through LVM_GETITEMTEXT";
      EXPECT_FALSE(pages[i].cells.empty());
    }
  }
}

// The list starts with 8 rows: header 0, its three rows 1-3, a blank row 4, header 5 and its rows
// 6-7. A click 7 pixels in hits a header's glyph and toggles its block, while a click further
// right only selects. Activation by double click or Enter also toggles. Folding both blocks leaves
// header, blank row, header.
TEST(DetailedDialog, CallStack_AHeaderFoldsAndUnfoldsOnlyWhenItsGlyphIsClicked) {
  ForgetDetailedSettings();
  TDetailedFixture fixture;
  TDovaroModuleOptions options;
  OpenExpanded(options, pgCallStack);
  TExceptionDialogs dialogs;
  TRecordingEvents events;
  events.detailed = fixture.Dialog.get();
  int initial = 0, besideSelected = -1, afterBeside = 0, afterSecondGlyph = 0, afterGlyph = 0;
  int afterUnfold = 0, afterActivate = 0, afterEnter = 0;
  bool stillOpen = false;
  std::vector<std::vector<std::string>> folded;
  const TDialogRun run = RunDialog(
      dialogs, dkDetailed, ExceptionFor(options), events, [&](HWND window, const SeenDialog&, int) {
        HWND list = PageContent(window);
        initial = ItemCount(list);  // two headers, a blank row, five data rows
        const RECT first = ItemRect(list, 0);
        // Beside the glyph: the header is selected, its block stays.
        ClickAt(list, {first.left + 40, first.top + 7});
        WaitFor([&] { return SelectedItem(list) == 0; });
        besideSelected = SelectedItem(list);
        // The second header's glyph: once its block folded, the click beside
        // the first glyph has long been handled.
        const RECT second = ItemRect(list, 5);
        // Item 5 is the second header. Its block of two rows folds, leaving 6.
        ClickAt(list, {second.left + 7, second.top + 7});
        WaitFor([&] { return ItemCount(list) == initial - 2; });
        afterSecondGlyph = ItemCount(list);
        // The beside-click is judged by inference: had it folded the first block, three more rows
        // would be gone. Since only the second header's two are missing, 6 + 2 gives back the 8 of
        // the start.
        afterBeside = afterSecondGlyph + 2;
        // The first header's glyph folds its block, a second click unfolds it.
        ClickAt(list, {first.left + 7, first.top + 7});
        // The first header's three rows fold as well: 8 - 5 = 3 rows remain.
        WaitFor([&] { return ItemCount(list) == initial - 5; });
        afterGlyph = ItemCount(list);
        folded = ListViewCells(list);
        PaintNow(window);
        EXPECT_TRUE(SaveWindowPng(window, ScreenshotPath("detailed-call-stack-folded")));
        // A different point inside the glyph, (3, 11), unfolds the first block again, leaving only
        // the second block folded (8 - 2).
        ClickAt(list, {first.left + 3, first.top + 11});
        WaitFor([&] { return ItemCount(list) == initial - 2; });
        afterUnfold = ItemCount(list);
        // Activating a header (a double click beside its glyph) folds it too.
        const RECT again = ItemRect(list, 5);
        // 60 pixels in is beside the glyph; the double click unfolds through activation, so all 8
        // rows return.
        DoubleClickAt(list, {again.left + 60, again.top + 7});
        WaitFor([&] { return ItemCount(list) == initial; });
        afterActivate = ItemCount(list);
        // Enter in the list activates the focused header: it does not press OK.
        PressKey(list, VK_RETURN);
        WaitFor([&] { return ItemCount(list) == initial - 2; });
        afterEnter = ItemCount(list);
        // Read after Enter so that a dialog closed by a default OK would show here as not visible.
        stillOpen = IsWindowVisible(window) != FALSE;
        ClickButton(window, IDC_DETAILED_OK);
      });
  ASSERT_TRUE(run.answered);
  EXPECT_EQ(initial, 8);
  EXPECT_EQ(besideSelected, 0) << "a click beside the glyph selects the header";
  EXPECT_EQ(afterBeside, initial) << "and does not fold it";
  EXPECT_EQ(afterSecondGlyph, initial - 2) << "the second header's two rows folded";
  EXPECT_EQ(afterGlyph, initial - 5) << "the first header's three rows folded";
  ASSERT_EQ(folded.size(), 3u);
  EXPECT_EQ(folded[0][0], "Exception Thread: ID=1234; Priority=0; [Main]");
  EXPECT_EQ(folded[1][0], "") << "the blank row stays";
  EXPECT_EQ(folded[2][0], "Running Thread: ID=1300; Priority=15; Class=TSendThread");
  EXPECT_EQ(afterUnfold, initial - 2) << "unfolded again by its glyph";
  EXPECT_EQ(afterActivate, initial) << "the second header unfolded by activating it";
  EXPECT_EQ(afterEnter, initial - 2) << "and folded again by Enter";
  EXPECT_TRUE(stillOpen);
}

// Each row sets up the options and states which bottom boxes are shown or hidden and how much
// extra height is added below the buttons. One line of boxes or link adds 20. Two boxes side by
// side (send with screenshot, or copy with link) add 34. Nothing adds 0. The OK button is 25 high,
// at least 75 wide, and sits 32 above that area.
TEST(DetailedDialog, BottomArea_WhatIsOfferedAndItsExtraHeight) {
  struct TRow {
    const char* name;
    std::function<void(TDovaroModuleOptions&)> setUp;
    std::vector<int> shown;
    std::vector<int> hidden;
    int extra;
  };
  // Clears only the copy offer bit. The first row shows the copy box with no setup at all, so it
  // is offered by default.
  const auto noCopy = [](TDovaroModuleOptions& o) {
    o.SetDialogFlags(static_cast<std::uint16_t>(o.DialogFlags() & ~DlgOfferClipboardCopy));
  };
  const TRow rows[] = {
      {"no delivery: the copy box alone",
       [](TDovaroModuleOptions&) {},
       {IDC_DETAILED_COPY},
       {IDC_DETAILED_SEND, IDC_DETAILED_SCREENSHOT},
       20},
      {"sending offered with the screenshot",
       [](TDovaroModuleOptions& o) { OfferSending(o); },
       {IDC_DETAILED_SEND, IDC_DETAILED_SCREENSHOT, IDC_DETAILED_COPY},
       {},
       34},
      {"sending without the screenshot",
       [&](TDovaroModuleOptions& o) {
         OfferSending(o);
         noCopy(o);
         o.SetDialogFlags(static_cast<std::uint16_t>(o.DialogFlags() & ~DlgOfferScreenshot));
       },
       {IDC_DETAILED_SEND},
       {IDC_DETAILED_SCREENSHOT, IDC_DETAILED_COPY},
       20},
      {"the support link alone",
       [&](TDovaroModuleOptions& o) {
         noCopy(o);
         o.SetSupportPageAddress("http://127.0.0.1/support");
       },
       {},
       {IDC_DETAILED_SEND, IDC_DETAILED_SCREENSHOT, IDC_DETAILED_COPY},
       20},
      {"the copy box and the support link",
       [](TDovaroModuleOptions& o) { o.SetSupportPageAddress("http://127.0.0.1/support"); },
       {IDC_DETAILED_COPY},
       {IDC_DETAILED_SEND},
       34},
      {"nothing", noCopy, {}, {IDC_DETAILED_SEND, IDC_DETAILED_SCREENSHOT, IDC_DETAILED_COPY}, 0},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.name);
    TDetailedFixture fixture;
    TDovaroModuleOptions options;
    row.setUp(options);
    TExceptionDialogs dialogs;
    TRecordingEvents events;
    events.detailed = fixture.Dialog.get();
    const TDialogRun run = RunDialog(
        dialogs, dkDetailed, ExceptionFor(options), events,
        [](HWND window, const SeenDialog&, int) { ClickButton(window, IDC_DETAILED_OK); });
    ASSERT_TRUE(run.answered);
    const SeenDialog& seen = run.seen[0];
    for (int id : row.shown) EXPECT_TRUE(Control(seen, id).visible) << "shown: " << id;
    for (int id : row.hidden) EXPECT_FALSE(Control(seen, id).visible) << "hidden: " << id;
    const RECT ok = Control(seen, IDC_DETAILED_OK).rect;
    // Traced: with 20 extra and client bottom 400, OK's top is 348. The first box line is then at
    // 382, and the screenshot box, 16 lower, at 398.
    EXPECT_EQ(ok.top, seen.clientRect.bottom - row.extra - 32) << "the buttons' line";
    EXPECT_EQ(Height(ok), 25);
    EXPECT_GE(Width(ok), 75);
    if (Control(seen, IDC_DETAILED_SEND).visible) {
      EXPECT_EQ(Control(seen, IDC_DETAILED_SEND).rect.top, ok.top + 34);
      EXPECT_EQ(Control(seen, IDC_DETAILED_SEND).rect.left, 4);
    }
    if (Control(seen, IDC_DETAILED_SCREENSHOT).visible) {
      EXPECT_EQ(Control(seen, IDC_DETAILED_SCREENSHOT).rect.top, ok.top + 50);
      EXPECT_EQ(Control(seen, IDC_DETAILED_SCREENSHOT).rect.left, 23);
      // After OfferSending the send box starts checked, as the Buttons test also shows, and the
      // screenshot box is enabled under it.
      EXPECT_TRUE(Control(seen, IDC_DETAILED_SCREENSHOT).enabled) << "the send box is checked";
    }
    if (Control(seen, IDC_DETAILED_COPY).visible) {
      EXPECT_EQ(Control(seen, IDC_DETAILED_COPY).rect.top, ok.top + 34);
      // The copy box starts in the right half, at half the client width, beside the send box at
      // the left.
      EXPECT_EQ(Control(seen, IDC_DETAILED_COPY).rect.left, seen.clientRect.right / 2);
    }
  }
}

// Each row drives the buttons and checks the reported choices, the recorded requests, the custom
// button clicks and the checked bits left in the dialog flags. After OfferSending, send and
// screenshot start checked and copy does not. Each click toggles a box. Escape and a close request
// report a cancel with nothing sent or copied and leave both stored bits set.
TEST(DetailedDialog, Buttons_GiveTheirOutcomesAndTheChoicesAreKeptInDialogFlags) {
  struct TRow {
    const char* name;
    std::function<void(HWND)> answer;
    std::uint32_t handled;
    bool closeOnCustom;
    bool send, screenshot, copy, cancelled;
    std::vector<std::uint8_t> requests;
    int customClicks;
    std::uint16_t flagsKept;  // DlgSendChecked and DlgScreenshotChecked afterwards
  };
  // Returns a callback that clicks the given ids in order; the ids are copied into it, so the
  // callback outlives the temporary list.
  const auto clickAll = [](std::vector<int> ids) {
    return [ids](HWND w) {
      for (int id : ids) ClickButton(w, id);
    };
  };
  const TRow rows[] = {
      {"OK",
       clickAll({IDC_DETAILED_OK}),
       1,
       false,
       true,
       true,
       false,
       false,
       {},
       0,
       DlgSendChecked | DlgScreenshotChecked},
      {"OK without sending",
       clickAll({IDC_DETAILED_SEND, IDC_DETAILED_OK}),
       1,
       false,
       false,
       true,
       false,
       false,
       {},
       0,
       DlgScreenshotChecked},
      {"OK without the screenshot, with a copy",
       clickAll({IDC_DETAILED_SCREENSHOT, IDC_DETAILED_COPY, IDC_DETAILED_OK}),
       1,
       false,
       true,
       false,
       true,
       false,
       {},
       0,
       DlgSendChecked},
      {"Escape: neither sent nor copied",
       [](HWND w) {
         ClickButton(w, IDC_DETAILED_COPY);
         PressKey(GetDlgItem(w, IDC_DETAILED_OK), VK_ESCAPE);
       },
       1,
       false,
       false,
       true,
       false,
       true,
       {},
       0,
       DlgSendChecked | DlgScreenshotChecked},
      {"a close request as Escape",
       [](HWND w) { PostMessageA(w, WM_CLOSE, 0, 0); },
       1,
       false,
       false,
       true,
       false,
       true,
       {},
       0,
       DlgSendChecked | DlgScreenshotChecked},
      {"restart after TerminateButtonAfter errors",
       clickAll({IDC_DETAILED_TERMINATE}),
       4,
       false,
       true,
       true,
       false,
       false,
       {2},
       0,
       DlgSendChecked | DlgScreenshotChecked},
      {"the custom button that closes",
       clickAll({IDC_DETAILED_CUSTOM}),
       1,
       true,
       true,
       true,
       false,
       false,
       {},
       1,
       DlgSendChecked | DlgScreenshotChecked},
      {"the custom button that does not close",
       clickAll({IDC_DETAILED_CUSTOM, IDC_DETAILED_OK}),
       1,
       false,
       true,
       true,
       false,
       false,
       {},
       1,
       DlgSendChecked | DlgScreenshotChecked},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.name);
    TDetailedFixture fixture;
    TDovaroModuleOptions options;
    OfferSending(options);
    // With this flag the custom button is shown, captioned "&Help", as checked below.
    options.SetDialogFlags(static_cast<std::uint16_t>(options.DialogFlags() | DlgShowHelpButton));
    TExceptionDialogs dialogs;
    TRecordingEvents events;
    events.detailed = fixture.Dialog.get();
    events.closeOnCustomButton = row.closeOnCustom;
    TDialogRun run;
    run = RunDialog(
        dialogs, dkDetailed, ExceptionFor(options, row.handled), events,
        [&](HWND w, const SeenDialog&, int) { row.answer(w); }, 1, "Error occurred", false);
    ASSERT_TRUE(run.answered);
    const SeenDialog& seen = run.seen[0];
    // Only the restart row passes 4 as the handled count. That is more than 3, so only that row
    // sees the terminate button; the others pass 1.
    EXPECT_EQ(Control(seen, IDC_DETAILED_TERMINATE).visible, row.handled > 3)
        << "shown only after TerminateButtonAfter errors";
    EXPECT_EQ(Control(seen, IDC_DETAILED_TERMINATE).text, "&Restart");
    EXPECT_EQ(Control(seen, IDC_DETAILED_CUSTOM).text, "&Help");
    // dkNone means no further dialog is asked for, unlike the classic dialog's link below, which
    // yields dkDetailed.
    EXPECT_EQ(run.kind, dkNone);
    EXPECT_EQ(run.choices.SendChosen, row.send);
    EXPECT_EQ(run.choices.ScreenshotChosen, row.screenshot);
    EXPECT_EQ(run.choices.ClipboardCopy, row.copy);
    EXPECT_EQ(run.choices.Cancelled, row.cancelled);
    EXPECT_EQ(events.requests, row.requests);
    EXPECT_EQ(events.customClicks, row.customClicks);
    // Only the two checked bits are compared, so other flags set here, such as the help button, do
    // not matter.
    EXPECT_EQ(options.DialogFlags() & (DlgSendChecked | DlgScreenshotChecked), row.flagsKept);
  }
}

// Moves and resizes the expanded window to 820 by 600 at 40, 30 into the work area, then closes
// with OK, and checks the stored values. A second dialog must open at that place and width, with
// its controls laid out from the new client size.
TEST(DetailedDialog, Settings_AResizedWindowIsRestoredAtTheNextDialog) {
  ForgetDetailedSettings();
  TDetailedFixture fixture;
  TDovaroModuleOptions options;
  OpenExpanded(options);
  // Nothing offered below the buttons: the stored height is the window's.
  options.SetDialogFlags(
      static_cast<std::uint16_t>(options.DialogFlags() & ~DlgOfferClipboardCopy));
  TExceptionDialogs dialogs;
  dialogs.CaptureWorkArea();
  TRecordingEvents events;
  events.detailed = fixture.Dialog.get();
  const TDialogRect& area = dialogs.WorkArea();
  // Left, top, right, bottom: 820 wide and 600 high, fully inside the work area.
  const RECT wanted{area.Left + 40, area.Top + 30, area.Left + 40 + 820, area.Top + 30 + 600};
  RunDialog(dialogs, dkDetailed, ExceptionFor(options), events,
            [&](HWND w, const SeenDialog&, int) {
              SetWindowPos(w, nullptr, wanted.left, wanted.top, Width(wanted), Height(wanted),
                           SWP_NOZORDER | SWP_NOACTIVATE);
              ClickButton(w, IDC_DETAILED_OK);
            });
  // The settings store the window's outer size and position as strings. State "1" is written for
  // this normal window, and the next test checks "3" for a maximised one.
  EXPECT_EQ(StoredSetting("Width"), "820");
  EXPECT_EQ(StoredSetting("Height"), "600");
  EXPECT_EQ(StoredSetting("Left"), std::to_string(wanted.left));
  EXPECT_EQ(StoredSetting("Top"), std::to_string(wanted.top));
  EXPECT_EQ(StoredSetting("WindowsState"), "1");

  // The same dialogs object runs a second dialog, which must take the stored rectangle instead of
  // the centred default.
  const TDialogRun again =
      RunDialog(dialogs, dkDetailed, ExceptionFor(options), events,
                [&](HWND w, const SeenDialog&, int) { ClickButton(w, IDC_DETAILED_OK); });
  ASSERT_TRUE(again.answered);
  const SeenDialog& seen = again.seen[0];
  const RECT r = seen.windowRect;
  EXPECT_EQ(r.left, wanted.left);
  EXPECT_EQ(r.top, wanted.top);
  EXPECT_EQ(Width(r), 820);
  // The controls follow the restored size (no extra height below the buttons).
  const int width = seen.clientRect.right;
  const int height = seen.clientRect.bottom;
  // With no extra height, the tabs end 38 above the client bottom, matching bottom - 0 - 90 + 52
  // in the sizes test.
  EXPECT_EQ(Edges(Control(seen, IDC_DETAILED_TABS).rect), Edges({4, 52, width - 4, height - 38}));
  EXPECT_EQ(Edges(Control(seen, IDC_DETAILED_MESSAGE).rect), Edges({48, 8, width - 8, 50}));
  EXPECT_EQ(Control(seen, IDC_DETAILED_OK).rect.top, height - 32);
  // The details button keeps a 5-pixel margin from the right client edge.
  EXPECT_EQ(Control(seen, IDC_DETAILED_DETAILS).rect.right, width - 5);
}

// The stored rectangle is written straight into the settings file. It starts 300 pixels left of
// the work area's right edge but is 700 wide, so 400 pixels stick out. It is ignored entirely, and
// the dialog opens at the default 745 by 468, centred; with the copy box off there is no extra
// height.
TEST(DetailedDialog, Settings_ARectanglePartlyOutsideTheWorkAreaIsIgnored) {
  ForgetDetailedSettings();
  TExceptionDialogs dialogs;
  dialogs.CaptureWorkArea();
  const TDialogRect& area = dialogs.WorkArea();
  IniWrite(kDialogSettingsFile, kCoordinatesSection, "Left", std::to_string(area.Right - 300));
  IniWrite(kDialogSettingsFile, kCoordinatesSection, "Top", "40");
  IniWrite(kDialogSettingsFile, kCoordinatesSection, "Width", "700");
  IniWrite(kDialogSettingsFile, kCoordinatesSection, "Height", "400");
  TDetailedFixture fixture;
  TDovaroModuleOptions options;
  OpenExpanded(options);
  options.SetDialogFlags(
      static_cast<std::uint16_t>(options.DialogFlags() & ~DlgOfferClipboardCopy));
  TRecordingEvents events;
  events.detailed = fixture.Dialog.get();
  const TDialogRun run =
      RunDialog(dialogs, dkDetailed, ExceptionFor(options), events,
                [](HWND w, const SeenDialog&, int) { ClickButton(w, IDC_DETAILED_OK); });
  ASSERT_TRUE(run.answered);
  const RECT r = run.seen[0].windowRect;
  const TDialogRect centred = CentredIn(area, 745, 468);
  EXPECT_EQ(r.left, centred.Left) << "the default, centred";
  EXPECT_EQ(r.top, centred.Top);
  EXPECT_EQ(Width(r), 745);
  EXPECT_EQ(Height(r), 468);
  // Clears the rectangle written above so later dialogs do not read it.
  ForgetDetailedSettings();
}

// After a manual resize, collapsing must shrink the window and hide the tabs, and expanding must
// bring back that exact rectangle. A maximised window is un-maximised while collapsed and
// maximised again when expanded. The stored state then records the maximised state while keeping
// the normal width.
TEST(DetailedDialog, Settings_CollapsingAndExpandingAgainRestoresTheSizeAndTheState) {
  ForgetDetailedSettings();
  TDetailedFixture fixture;
  TDovaroModuleOptions options;
  OpenExpanded(options);
  TExceptionDialogs dialogs;
  dialogs.CaptureWorkArea();
  TRecordingEvents events;
  events.detailed = fixture.Dialog.get();
  const TDialogRect& area = dialogs.WorkArea();
  const RECT wanted{area.Left + 60, area.Top + 20, area.Left + 60 + 800, area.Top + 20 + 580};
  RECT restored{};
  bool collapsedSmaller = false, zoomedBack = false, zoomedWhenCollapsed = true;
  const TDialogRun run = RunDialog(
      dialogs, dkDetailed, ExceptionFor(options), events, [&](HWND w, const SeenDialog&, int) {
        HWND tabs = GetDlgItem(w, IDC_DETAILED_TABS);
        SetWindowPos(w, nullptr, wanted.left, wanted.top, Width(wanted), Height(wanted),
                     SWP_NOZORDER | SWP_NOACTIVATE);
        PressButton(w, IDC_DETAILED_DETAILS);
        RECT collapsed{};
        GetWindowRect(w, &collapsed);
        collapsedSmaller = Height(collapsed) < Height(wanted) && !IsWindowVisible(tabs);
        PressButton(w, IDC_DETAILED_DETAILS);
        GetWindowRect(w, &restored);
        // ShowWindowAsync returns before the window is maximised, hence the wait for IsZoomed.
        ShowWindowAsync(w, SW_MAXIMIZE);
        WaitFor([&] { return IsZoomed(w) != FALSE; });
        PressButton(w, IDC_DETAILED_DETAILS);
        zoomedWhenCollapsed = IsZoomed(w) != FALSE;
        PressButton(w, IDC_DETAILED_DETAILS);
        zoomedBack = IsWindowVisible(tabs) && IsZoomed(w);
        ClickButton(w, IDC_DETAILED_OK);
      });
  ASSERT_TRUE(run.answered);
  EXPECT_TRUE(collapsedSmaller);
  EXPECT_EQ(restored.left, wanted.left);
  EXPECT_EQ(restored.top, wanted.top);
  EXPECT_EQ(Width(restored), Width(wanted));
  EXPECT_EQ(Height(restored), Height(wanted));
  EXPECT_FALSE(zoomedWhenCollapsed) << "the collapsed window is never maximised";
  EXPECT_TRUE(zoomedBack) << "expanded again, maximised again";
  // "3" for maximised, against the "1" written for a normal window in the resize test.
  EXPECT_EQ(StoredSetting("WindowsState"), "3");
  EXPECT_EQ(StoredSetting("Width"), "800") << "the normal size is kept under the maximised state";
  ForgetDetailedSettings();
}

// Column widths of the call stack list are stored as Col<n> and those of the modules list as
// ColMod<n>. A changed call stack width is written as soon as that page is replaced by another
// tab. The modules width is written when the dialog closes, and an unchanged default such as
// Col0's 89 is written too. The next dialog opens with the stored width.
TEST(DetailedDialog, Settings_ColumnWidthsAreWrittenBackAndTakenNextTime) {
  ForgetDetailedSettings();
  TDetailedFixture fixture;
  TDovaroModuleOptions options;
  OpenExpanded(options, pgCallStack);
  TExceptionDialogs dialogs;
  TRecordingEvents events;
  events.detailed = fixture.Dialog.get();
  RunDialog(
      dialogs, dkDetailed, ExceptionFor(options), events, [&](HWND w, const SeenDialog&, int) {
        EXPECT_EQ(SendMessageA(PageContent(w), LVM_GETCOLUMNWIDTH, 4, 0), 200) << "Col4's default";
        SendMessageA(PageContent(w), LVM_SETCOLUMNWIDTH, 4, 250);
        SelectTab(w, 2, "Modules Information");  // the call stack page goes
        // Checked inside the callback, before OK, to show that leaving the page already wrote the
        // width.
        EXPECT_EQ(StoredSetting("Col4"), "250");
        SendMessageA(PageContent(w), LVM_SETCOLUMNWIDTH, 6, 300);
        ClickButton(w, IDC_DETAILED_OK);
      });
  EXPECT_EQ(StoredSetting("Col4"), "250");
  EXPECT_EQ(StoredSetting("Col0"), "89");
  EXPECT_EQ(StoredSetting("ColMod6"), "300") << "written when the dialog closes";
  LRESULT width = 0;
  RunDialog(dialogs, dkDetailed, ExceptionFor(options), events,
            [&](HWND w, const SeenDialog&, int) {
              width = SendMessageA(PageContent(w), LVM_GETCOLUMNWIDTH, 4, 0);
              ClickButton(w, IDC_DETAILED_OK);
            });
  EXPECT_EQ(width, 250);
  ForgetDetailedSettings();
}

// Gives the first stack entry's module a known two-word build stamp and marks its engine data
// loaded. Double-clicking a call stack row must then post one message to the mailslot of id 0. The
// message is 376 bytes: 90 zero bytes, three 90-byte text fields at 90, 180 and 270 (file, class,
// method), then four little-endian 32-bit numbers: 120, 4 and the two stamp words.
TEST(DetailedDialog, HandOff_ActivatingARowWritesItsMessageToTheMailslot) {
  ForgetDetailedSettings();
  TDetailedFixture fixture;
  TDovaroModuleInfo* module = fixture.Report.Stack[0].ModuleEntry;
  ASSERT_NE(module, nullptr);
  const std::uint32_t build[2] = {0x11223344, 0x55667788};
  std::memcpy(&module->BuildStamp, build, sizeof build);
  module->EngineDataLoaded = true;
  // This process has no development environment for a parent: the slot of id 0.
  HANDLE slot = CreateMailslotA(DevelopmentMailslotName(0).c_str(), 0, 30000, nullptr);
  ASSERT_NE(slot, INVALID_HANDLE_VALUE);
  TDovaroModuleOptions options;
  OpenExpanded(options, pgCallStack);
  TExceptionDialogs dialogs;
  TRecordingEvents events;
  events.detailed = fixture.Dialog.get();
  std::vector<unsigned char> bytes(512);
  DWORD read = 0;
  RunDialog(dialogs, dkDetailed, ExceptionFor(options), events,
            [&](HWND w, const SeenDialog&, int) {
              HWND list = PageContent(w);
              const RECT row = ItemRect(list, 1);  // 0040100D, line 120[4]
              DoubleClickAt(list, {row.left + 100, row.top + 5});
              ReadFile(slot, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
              ClickButton(w, IDC_DETAILED_OK);
            });
  CloseHandle(slot);
  // 90 + 3 * 90 + 16 = 376, so one message of exactly this layout.
  ASSERT_EQ(read, 376u);
  for (int i = 0; i < 90; ++i) ASSERT_EQ(bytes[i], 0) << i;
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[90])), "Brisole.cpp");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[180])), "TFormMain");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[270])), "ButtonClick");
  // 120 and 4 are the line numbers of the activated row. The stamp words 0x11223344 and 0x55667788
  // follow, each least significant byte first.
  const unsigned char numbers[16] = {120,  0,    0,    0,    4,    0,    0,    0,
                                     0x44, 0x33, 0x22, 0x11, 0x88, 0x77, 0x66, 0x55};
  EXPECT_EQ(std::memcmp(&bytes[360], numbers, sizeof numbers), 0);
}

// DevelopmentEnvironmentOf gives 0 while this process owns no window of class "TAppBuilder". Once
// such a window exists, it gives this process's id, even though the window is never shown. Process
// id 0 gives 0.
TEST(DetailedDialog, HandOff_TheDevelopmentEnvironmentIsTheProcessWithItsWindow) {
  EXPECT_EQ(DevelopmentEnvironmentOf(GetCurrentProcessId()), 0u);
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = DefWindowProcA;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.lpszClassName = "TAppBuilder";
  ASSERT_NE(RegisterClassA(&windowClass), 0);
  HWND builder = CreateWindowA("TAppBuilder", "the development environment", WS_OVERLAPPED, 0, 0,
                               100, 100, nullptr, nullptr, windowClass.hInstance, nullptr);
  ASSERT_NE(builder, nullptr);
  EXPECT_EQ(DevelopmentEnvironmentOf(GetCurrentProcessId()), GetCurrentProcessId());
  DestroyWindow(builder);
  // The class is unregistered after the window is destroyed, so later lookups find no such window.
  UnregisterClassA("TAppBuilder", windowClass.hInstance);
  EXPECT_EQ(DevelopmentEnvironmentOf(0), 0u);
}

// With auto-close set to 2 seconds, the callback keeps repainting the page content every 100 ms
// and never touches the dialog. Both a list page and a rich text page must still close by
// themselves, reporting no follow-up dialog and nothing sent.
TEST(DetailedDialog, AutoClose_ALeftDialogClosesThoughItsPageKeepsPainting) {
  // A list page asks for its cells at every paint, a rich text page paints
  // its text: neither is the user's activity.
  const int pages[] = {pgCallStack, pgGeneral};
  for (int page : pages) {
    SCOPED_TRACE(page);
    ForgetDetailedSettings();
    TDetailedFixture fixture;
    TDovaroModuleOptions options;
    OpenExpanded(options, page);
    options.SetDialogAutoCloseSecs(2);
    TExceptionDialogs dialogs;
    TRecordingEvents events;
    events.detailed = fixture.Dialog.get();
    bool closedByItself = false;
    const TDialogRun run = RunDialog(dialogs, dkDetailed, ExceptionFor(options), events,
                                     [&](HWND window, const SeenDialog&, int) {
                                       HWND content = PageContent(window);
                                       const DWORD start = GetTickCount();
                                       // Ten paints a second, for at most fifteen seconds.
                                       while (IsWindow(window) && GetTickCount() - start < 15000) {
                                         PaintNow(content);
                                         Sleep(100);
                                       }
                                       // The dialog window is gone once it has closed itself.
                                       closedByItself = !IsWindow(window);
                                     });
    ASSERT_TRUE(run.answered);
    EXPECT_TRUE(closedByItself);
    EXPECT_EQ(run.kind, dkNone);
    EXPECT_FALSE(run.choices.SendChosen) << "a closed dialog sends nothing";
  }
}

// The support address is a program beside the test executable, padded with a space on each side,
// and it must still be opened. The dialog is top-most with its own look and without the copy box,
// so the link is alone on the first line below the buttons. The checks cover the link's colour
// before, during and after the mouse is over it, the top-most style being dropped once it is
// clicked, and the show command the program was given.
TEST(DetailedDialog, SupportLink_RedUnderTheMouseAndAClickOpensTheAddressMaximised) {
  // The support page is a program that journals how it was asked to show
  // itself: the stand-in "mailto" program.
  TempFolder folder;
  const std::string journal = folder.Path() + "support.txt";
  SetEnvironmentVariableA(kMailtoJournalVariable, journal.c_str());
  char self[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, self, sizeof self);
  std::string program = self;
  // Keeps the directory of this test executable, up to and including its last slash, and appends
  // the program's file name.
  program = program.substr(0, program.find_last_of("\\/") + 1) + "mailclient_standin_mailto.exe";
  TDetailedFixture fixture;
  TDovaroModuleOptions options;
  options.SetDialogFlags(static_cast<std::uint16_t>(
      (options.DialogFlags() | DlgTopMost | DlgOwnLook) & ~DlgOfferClipboardCopy));
  options.SetSupportPageAddress(" " + program + " ");
  TExceptionDialogs dialogs;
  TRecordingEvents events;
  events.detailed = fixture.Dialog.get();
  bool topMostBefore = false, topMostAfter = true, opened = false;
  bool blue = false, redUnderTheMouse = false, blueAgain = false;
  const TDialogRun run = RunDialog(
      dialogs, dkDetailed, ExceptionFor(options), events,
      [&](HWND window, const SeenDialog& seen, int) {
        topMostBefore = GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_TOPMOST;
        // The link stands right-aligned 4 pixels from the right edge, 34
        // below the buttons' line when no copy box is offered.
        const int line = Control(seen, IDC_DETAILED_OK).rect.top;
        // 3 pixels inside the link's right end and 5 below its line's top, in client coordinates.
        const POINT link{seen.clientRect.right - 4 - 3, line + 34 + 5};
        // The link's row in the right half, on the screen.
        POINT corners[2] = {{seen.clientRect.right / 2, line + 34},
                            {seen.clientRect.right - 4, line + 34 + 16}};
        // ScreenPixelsOf reads from the screen, so the 16-pixel-high row in the right half is
        // mapped to screen coordinates.
        MapWindowPoints(window, nullptr, corners, 2);
        const RECT row{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
        // True once the row shows some pixels of the wanted colour and none of the other, waiting
        // for the repaint to happen.
        const auto shows = [&](COLORREF present, COLORREF absent) {
          return WaitFor(
              [&] { return ScreenPixelsOf(row, present) > 0 && ScreenPixelsOf(row, absent) == 0; });
        };
        constexpr COLORREF kBlue = RGB(0, 0, 255), kRed = RGB(255, 0, 0);
        blue = shows(kBlue, kRed);
        POINT over = link;
        ClientToScreen(window, &over);
        SetCursorPos(over.x, over.y);
        redUnderTheMouse = shows(kRed, kBlue);
        // Jumps straight from the link to the screen's corner, outside the dialog, with no
        // movement over the rest of the dialog in between.
        SetCursorPos(0, 0);  // out of the dialog, straight from the link
        blueAgain = shows(kBlue, kRed);
        ClickAt(window, link);
        // The program writes its journal when it runs, so the wait ends once a "pid=" entry
        // appears.
        opened = WaitFor([&] { return ReadFileBytes(journal).find("pid=") != std::string::npos; });
        topMostAfter = GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_TOPMOST;
        ClickButton(window, IDC_DETAILED_OK);
      });
  // Removes the journal variable so later runs of the program in this process do not write to the
  // deleted folder.
  SetEnvironmentVariableA(kMailtoJournalVariable, nullptr);
  ASSERT_TRUE(run.answered);
  EXPECT_TRUE(blue) << "the link is blue";
  EXPECT_TRUE(redUnderTheMouse);
  EXPECT_TRUE(blueAgain) << "blue again once the mouse has left the dialog";
  EXPECT_TRUE(topMostBefore) << "DlgTopMost";
  ASSERT_TRUE(opened) << "the support page was not opened";
  EXPECT_FALSE(topMostAfter) << "the page may come in front of the dialog";
  std::string shown;
  // The journal is read as key and value pairs; the last "show" entry is the one kept.
  for (const auto& [key, value] : ParseJournal(ReadFileBytes(journal))) {
    if (key == "show") shown = value;
  }
  EXPECT_EQ(shown, std::to_string(SW_SHOWMAXIMIZED));
  EXPECT_EQ(run.kind, dkNone);
}

// A click on the classic dialog's details link must end it with dkDetailed. The detailed dialog
// run for that kind must then open already expanded and hide its details button.
TEST(DetailedDialog, ClassicDialog_TheDetailsLinkOpensItExpandedWithoutTheDetailsButton) {
  TDetailedFixture fixture;
  TDovaroModuleOptions options;
  OfferSending(options);
  TExceptionDialogs dialogs;
  TRecordingEvents events;
  events.detailed = fixture.Dialog.get();
  const TDialogRun classic = RunDialog(
      dialogs, dkClassic, ExceptionFor(options), events, [&](HWND w, const SeenDialog& seen, int) {
        const SeenControl* link = seen.Control(IDC_CLASSIC_DETAILS);
        ASSERT_NE(link, nullptr);
        const TDialogFonts fonts;
        const std::string lead = options.Text(TTextId::DetailsLead) + " ";
        // Past the width of the lead text and its space, plus 4 pixels, so the click lands on the
        // clickable part of the link rather than on the lead.
        POINT at{link->rect.left + TextWidth(nullptr, fonts.Message, lead.c_str()) + 4,
                 link->rect.top + 4};
        ClientToScreen(w, &at);
        // The cursor is moved onto that point as well before the click is sent to the link control
        // in its own client coordinates.
        SetCursorPos(at.x, at.y);
        HWND control = GetDlgItem(w, IDC_CLASSIC_DETAILS);
        POINT inside = at;
        ScreenToClient(control, &inside);
        ClickAt(control, inside);
      });
  ASSERT_TRUE(classic.answered);
  EXPECT_TRUE(Control(classic.seen[0], IDC_CLASSIC_DETAILS).visible) << "the link is offered";
  EXPECT_EQ(Control(classic.seen[0], IDC_CLASSIC_DETAILS).text,
            "To see what data the error report contains, click here.");
  EXPECT_EQ(classic.kind, dkDetailed) << "the link asks for the detailed dialog";
  const TDialogRun detailed = RunDialog(
      dialogs, classic.kind, ExceptionFor(options), events,
      [](HWND w, const SeenDialog&, int) { ClickButton(w, IDC_DETAILED_OK); }, 1, "Error occurred",
      true, true);
  ASSERT_TRUE(detailed.answered);
  EXPECT_TRUE(Control(detailed.seen[0], IDC_DETAILED_TABS).visible) << "already expanded";
  EXPECT_FALSE(Control(detailed.seen[0], IDC_DETAILED_DETAILS).visible) << "no details button";
  EXPECT_EQ(detailed.kind, dkNone);
}

// For the detailed dialog and for the steps-to-reproduce request, the own look must draw a small
// caption. The first stripe of the caption band and the frame line must use the active colours
// while the dialog has the focus, and the inactive colours once another window has it.
TEST(OwnLook, Pixels_TheFirstCaptionStripeActiveThenInactive) {
  struct TRow {
    const char* name;
    int kind;  // dkDetailed, or 0 for the steps-to-reproduce request
    const char* caption;
    const char* picture;
  };
  const TRow rows[] = {
      {"the detailed dialog", dkDetailed, "Error occurred", "detailed-own-look"},
      {"the steps-to-reproduce request", 0, "Request", "reproduce-request-own-look"}};
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.name);
    TDetailedFixture fixture;
    TDovaroModuleOptions options;
    OfferSending(options);
    options.SetDialogFlags(static_cast<std::uint16_t>(options.DialogFlags() | DlgOwnLook));
    TExceptionDialogs dialogs;
    dialogs.CaptureWorkArea();
    TRecordingEvents events;
    events.detailed = fixture.Dialog.get();
    COLORREF activeStripe = 0, inactiveStripe = 0, activeFrame = 0, inactiveFrame = 0;
    bool becameActive = false, becameInactive = false;
    int captionHeight = 0;
    const auto answer = [&](HWND w) {
      PaintNow(w);
      const TFrameGeometry g = FrameGeometry(w);
      // The caption's height is measured from the window top, less the frame, down to the
      // caption's bottom, and is compared below with SM_CYSMCAPTION.
      captionHeight = g.CaptionBottom - g.Window.top - g.Frame;
      const int x = g.Window.right - g.Frame - 3;  // the band's right end: no caption text there
      const int y = g.Window.top + g.Frame;        // its first stripe
      // The dialog is activated after it is shown: its band turns active then.
      becameActive = WaitFor([&] { return ScreenPixel(x, y) == OwnLookColours(true).FirstStripe; });
      activeStripe = ScreenPixel(x, y);
      // A pixel on the left frame edge, halfway down the window, for the frame line colour.
      activeFrame = ScreenPixel(g.Window.left, g.Window.top + Height(g.Window) / 2);
      EXPECT_TRUE(SaveWindowPng(w, ScreenshotPath(row.picture)));
      // A visible top-level window made only to take the foreground away from the dialog, and
      // destroyed once the inactive colours are read.
      HWND other = CreateWindowA("STATIC", "another window", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                 200, 100, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
      SetForegroundWindow(other);
      becameInactive =
          WaitFor([&] { return ScreenPixel(x, y) == OwnLookColours(false).FirstStripe; });
      inactiveStripe = ScreenPixel(x, y);
      inactiveFrame = ScreenPixel(g.Window.left, g.Window.top + Height(g.Window) / 2);
      DestroyWindow(other);
    };
    if (row.kind == dkDetailed) {
      const TDialogRun run = RunDialog(dialogs, dkDetailed, ExceptionFor(options), events,
                                       [&](HWND w, const SeenDialog&, int) {
                                         answer(w);
                                         ClickButton(w, IDC_DETAILED_OK);
                                       });
      ASSERT_TRUE(run.answered);
    } else {
      // AskReproduceSteps blocks the calling thread until the request is answered, so the
      // answering runs on its own thread. That thread finds the request window by this process's
      // id and the row's caption.
      std::thread answering([&] {
        HWND w = WaitForDialog(GetCurrentProcessId(), row.caption);
        ASSERT_NE(w, nullptr);
        answer(w);
        ClickButton(w, IDC_REQUEST_OK);
      });
      dialogs.AskReproduceSteps(ExceptionFor(options));
      // Joined only after AskReproduceSteps returns, which needs the OK click from that thread.
      answering.join();
    }
    EXPECT_EQ(captionHeight, GetSystemMetrics(SM_CYSMCAPTION)) << "the small caption";
    EXPECT_TRUE(becameActive);
    EXPECT_EQ(activeStripe, OwnLookColours(true).FirstStripe);
    EXPECT_EQ(activeFrame, OwnLookColours(true).FrameLine);
    EXPECT_TRUE(becameInactive) << "another window took the focus";
    EXPECT_EQ(inactiveStripe, OwnLookColours(false).FirstStripe);
    EXPECT_EQ(inactiveFrame, OwnLookColours(false).FrameLine);
  }
}
