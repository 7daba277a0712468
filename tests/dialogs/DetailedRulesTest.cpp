// The detailed dialog's rules as data: the bottom area, the tabs and their
// pages, the collapsed size, the layout on resize, the own look's colours,
// the lists' rows and folding, the pages' rich text, the settings' keys and
// the development environment's message.
#include <gtest/gtest.h>

#include <cstring>

#include "dialogs/EOwnLook.h"
#include "dialogs/detailed/EDetailedLayout.h"
#include "dialogs/detailed/EDetailedResources.h"
#include "dialogs/detailed/EDetailedRichText.h"
#include "dialogs/detailed/EDetailedRows.h"
#include "dialogs/detailed/EDetailedSettings.h"
#include "dialogs/detailed/EDevelopmentHandOff.h"
#include "tests/report/ReportFixture.h"

// Extra height of the bottom area is 0 when nothing is offered, 20 when the offers fit one row of
// check boxes, and 34 when a second row is needed: the screenshot box under the send box, or the
// link under the copy box.
TEST(DetailedLayout, BottomArea_ExtraHeightByWhatIsOffered) {
  struct TRow {
    const char* name;
    TBottomOffer offer;
    int extra;
  };
  // Each offer lists, in order, sending, the screenshot, the copy box and the link, as the row
  // names pair them; the screenshot appears here only together with sending.
  const TRow rows[] = {
      {"nothing", {}, 0},
      {"the copy box only", {false, false, true, false}, 20},
      {"sending only", {true, false, false, false}, 20},
      {"the support link only", {false, false, false, true}, 20},
      {"sending and the copy box", {true, false, true, false}, 20},
      {"sending and the link", {true, false, false, true}, 20},
      {"sending with the screenshot", {true, true, false, false}, 34},
      {"the copy box and the link", {false, false, true, true}, 34},
      {"everything", {true, true, true, true}, 34},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(BottomExtraHeight(row.offer), row.extra);
  }
}

// Tab order is fixed: General and Call Stack always, then Modules and Processes when that log flag
// is set, then Assembler and CPU when that one is. PageOfTab and TabOfPage must invert each other
// for every shown tab.
TEST(DetailedLayout, Tabs_PagesOfEachTabForEachLogFlagsCombination) {
  struct TRow {
    bool modulesAndProcesses;
    bool assemblerAndCpu;
    std::vector<TDetailedPage> pages;  // of tab 0, 1, ...
  };
  const TRow rows[] = {
      {false, false, {pgGeneral, pgCallStack}},
      {true, false, {pgGeneral, pgCallStack, pgModules, pgProcesses}},
      {false, true, {pgGeneral, pgCallStack, pgAssembler, pgCpu}},
      {true, true, {pgGeneral, pgCallStack, pgModules, pgProcesses, pgAssembler, pgCpu}},
  };
  for (const TRow& row : rows) {
    // Traces as two digits, e.g. "10" for modules and processes without assembler and CPU.
    SCOPED_TRACE(std::to_string(row.modulesAndProcesses) + std::to_string(row.assemblerAndCpu));
    const TTabSet tabs{row.modulesAndProcesses, row.assemblerAndCpu};
    EXPECT_EQ(TabPages(tabs), row.pages);
    for (std::size_t tab = 0; tab < row.pages.size(); ++tab) {
      EXPECT_EQ(PageOfTab(static_cast<int>(tab), tabs), row.pages[tab]) << "tab " << tab;
      EXPECT_EQ(TabOfPage(row.pages[tab], tabs), static_cast<int>(tab));
    }
  }
  // A page whose tab is hidden maps to -1, not to a neighbouring tab.
  EXPECT_EQ(TabOfPage(pgModules, {false, true}), -1);
}

// firstTab counts in the full six-tab order (General 0 to CPU 5), not in the shown tabs. With only
// assembler and CPU on, 4 still means Assembler, although it is now the third tab. A page whose
// tab is hidden (2 without modules) or a number outside 0..5 (6, -1) falls back to General.
TEST(DetailedLayout, FirstPage_FirstTabOrTheGeneralPageWhenItsTabIsAbsent) {
  struct TRow {
    int firstTab;
    TTabSet tabs;
    TDetailedPage page;
  };
  const TRow rows[] = {
      {4, {false, false}, pgGeneral},   {4, {true, false}, pgGeneral},
      {4, {false, true}, pgAssembler},  {2, {false, true}, pgGeneral},
      {2, {true, false}, pgModules},    {5, {true, true}, pgCpu},
      {1, {false, false}, pgCallStack}, {6, {true, true}, pgGeneral},
      {-1, {true, true}, pgGeneral},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.firstTab);
    EXPECT_EQ(FirstPage(row.firstTab, row.tabs), row.page);
  }
}

// Worked: text width is the widest line plus 16, capped at 576. The 1200 line wraps into three
// lines at 560, and with the 300 line that makes four lines, 52 high. Window width is text width
// plus 64, at least 340. Window height fits max(TextHeight, 39) + 68 + ExtraHeight; for the short
// row that is 39 + 68 + 34 = 141.
TEST(DetailedLayout, CollapsedSize_ShortLongAndTinyMessages) {
  struct TRow {
    const char* name;
    std::vector<int> widths;
    int extra;
    int textWidth, textHeight, windowWidth, windowHeight;
  };
  // Lines 13 high, frames 3 wide and high, caption 15.
  const TRow rows[] = {
      {"short", {200, 300}, 34, 316, 26, 380, 141},
      {"a long line wraps at the cap", {1200, 300}, 0, 576, 52, 640, 120},
      {"tiny: at least 340 wide", {50}, 20, 66, 13, 340, 127},
      {"eight lines: taller", {100, 100, 100, 100, 100, 100, 100, 100}, 0, 116, 104, 340, 172},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.name);
    TCollapsedInput in;
    in.LineWidths = row.widths;
    in.LineHeight = 13;
    in.FrameWidth = 3;
    in.FrameHeight = 3;
    in.CaptionHeight = 15;
    in.ExtraHeight = row.extra;
    // Only the input fields set here feed the size, so each row differs just in line widths and
    // extra height.
    const TCollapsedSize size = CollapsedSize(in);
    EXPECT_EQ(size.TextWidth, row.textWidth);
    EXPECT_EQ(size.TextHeight, row.textHeight);
    EXPECT_EQ(size.WindowWidth, row.windowWidth);
    EXPECT_EQ(size.WindowHeight, row.windowHeight);
    // The label always starts at (48, 8), and its size equals the text size.
    EXPECT_EQ(size.Label, (TDialogRect{48, 8, 48 + row.textWidth, 8 + row.textHeight}));
  }
}

// Full layout with every button and offer shown. Worked: OK is centred at (737 - 75) / 2 = 331,
// and Details sits 5 from the right at 732 - 75 = 657. Custom follows Terminate at 5 + 75 + 8 =
// 88. The send and copy boxes split 4..732 into halves meeting at 368. The buttons end at 400, and
// the tabs end 6 above the buttons' top, at 369.
TEST(DetailedLayout, Resize_ButtonsBoxesLinkTabsAndLabel) {
  TDetailedLayoutInput in;
  in.ClientWidth = 737;
  in.ClientHeight = 441;
  in.ExtraHeight = 34;
  in.ButtonWidth = 75;
  in.ShowTerminate = true;
  in.ShowCustom = true;
  in.ShowDetails = true;
  in.Detailed = true;
  in.Offer = {true, true, true, true};
  in.CheckBoxHeight = 16;
  in.LinkWidth = 120;
  in.LinkHeight = 13;
  const TDetailedLayout layout = LayOutDetailedDialog(in);
  const std::map<int, TDialogRect> expected = {
      {IDC_DETAILED_TERMINATE, {5, 375, 80, 400}},    {IDC_DETAILED_CUSTOM, {88, 375, 163, 400}},
      {IDC_DETAILED_OK, {331, 375, 406, 400}},        {IDC_DETAILED_DETAILS, {657, 375, 732, 400}},
      {IDC_DETAILED_SEND, {4, 409, 368, 425}},        {IDC_DETAILED_COPY, {368, 409, 732, 425}},
      {IDC_DETAILED_SCREENSHOT, {23, 425, 368, 441}}, {IDC_DETAILED_TABS, {4, 52, 733, 369}},
      {IDC_DETAILED_MESSAGE, {48, 8, 729, 50}},
  };
  EXPECT_EQ(layout.Controls, expected);
  // Link width 120 gives left 733 - 120 = 613, height 13, top on the screenshot row at 425.
  EXPECT_EQ(layout.Link, (TDialogRect{613, 425, 733, 438})) << "below the copy box's row";

  // Each row changes one input and checks only the named controls' left edges, where -1 means the
  // control is left out of the map, plus the link's top.
  struct TRow {
    const char* name;
    std::function<void(TDetailedLayoutInput&)> change;
    std::map<int, int> lefts;  // control: left, -1 absent
    int linkTop;
  };
  // Narrow case: a centred OK would be at (300 - 75) / 2 = 112 and overlap Custom (88..163), so it
  // is pushed to 163 + 8 = 171; Details stays at 300 - 5 - 75 = 220.
  const TRow rows[] = {
      {"no terminate: the custom button at 5",
       [](TDetailedLayoutInput& i) { i.ShowTerminate = false; },
       {{IDC_DETAILED_TERMINATE, -1}, {IDC_DETAILED_CUSTOM, 5}},
       425},
      {"narrow: OK right of the custom button",
       [](TDetailedLayoutInput& i) { i.ClientWidth = 300; },
       {{IDC_DETAILED_OK, 171}, {IDC_DETAILED_DETAILS, 220}},
       425},
      {"no copy box: the link on the send box's row",
       [](TDetailedLayoutInput& i) { i.Offer.Copy = false; },
       {{IDC_DETAILED_COPY, -1}},
       409},
      {"collapsed: no tabs",
       [](TDetailedLayoutInput& i) { i.Detailed = false; },
       {{IDC_DETAILED_TABS, -1}, {IDC_DETAILED_MESSAGE, -1}},
       425},
      {"nothing offered",
       [](TDetailedLayoutInput& i) {
         // Offer and ExtraHeight change together, since BottomExtraHeight gives 0 for no offers;
         // the link's top then drops to 0.
         i.Offer = {};
         i.ExtraHeight = 0;
       },
       {{IDC_DETAILED_SEND, -1}, {IDC_DETAILED_SCREENSHOT, -1}, {IDC_DETAILED_COPY, -1}},
       0},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.name);
    // Copies the base input so each row's change stands alone.
    TDetailedLayoutInput changed = in;
    row.change(changed);
    const TDetailedLayout out = LayOutDetailedDialog(changed);
    // A negative left means the control must be absent; ASSERT_NE ends the row before a missing
    // entry is dereferenced.
    for (const auto& [id, left] : row.lefts) {
      const auto at = out.Controls.find(id);
      if (left < 0) {
        EXPECT_EQ(at, out.Controls.end()) << id;
      } else {
        ASSERT_NE(at, out.Controls.end()) << id;
        EXPECT_EQ(at->second.Left, left) << id;
      }
    }
    EXPECT_EQ(out.Link.Top, row.linkTop);
  }
}

// A stored window rectangle is accepted only if it lies wholly inside the work area, edges
// included, and has width. The area itself passes, while one pixel past any edge, or left equal to
// right, rejects it.
TEST(DetailedLayout, StoredRectangle_InsideTheWorkAreaOnly) {
  const TDialogRect area{0, 0, 1280, 994};
  struct TRow {
    TDialogRect window;
    bool inside;
  };
  const TRow rows[] = {
      {{100, 100, 845, 602}, true},   {{0, 0, 1280, 994}, true},      {{-1, 100, 744, 602}, false},
      {{600, 100, 1345, 602}, false}, {{100, 600, 845, 1102}, false}, {{100, 100, 100, 602}, false},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.window.Left);
    EXPECT_EQ(InsideWorkArea(row.window, area), row.inside);
  }
}

// Worked: the page rectangle is the display area moved 3 left and 1 up. The content is 717 by 269
// at (5, 20): the display's width of 725 less 8 and its height of 293 less 24.
TEST(DetailedLayout, Page_DisplayAreaMovedAndTheContentInsideIt) {
  const TDialogRect display{2, 22, 727, 315};
  EXPECT_EQ(PageRect(display), (TDialogRect{-1, 21, 724, 314}));
  EXPECT_EQ(PageContentRect(display), (TDialogRect{5, 20, 5 + 717, 20 + 269}));
}

// Own-look colours for active and inactive windows, given as plain numbers; only the active look
// has a shadow.
TEST(OwnLook, Colours_StripesFrameAndCaption) {
  const TOwnLookColours active = OwnLookColours(true);
  EXPECT_EQ(active.FirstStripe, 12753794u);
  EXPECT_EQ(active.FrameLine, 4210752u);
  EXPECT_EQ(active.FrameFill, 8421504u);
  EXPECT_EQ(active.CaptionText, 0xFFFFFFu);
  EXPECT_TRUE(active.Shadow);
  EXPECT_EQ(active.ShadowColour, 2236962u);
  const TOwnLookColours inactive = OwnLookColours(false);
  EXPECT_EQ(inactive.FirstStripe, 9934743u);
  EXPECT_EQ(inactive.FrameLine, 3158064u);
  EXPECT_EQ(inactive.FrameFill, 6316128u);
  EXPECT_EQ(inactive.CaptionText, 14737632u);
  EXPECT_FALSE(inactive.Shadow);

  // One stripe per 5 of height, rounded down: 18 gives 3, 10 gives 2, and 4 gives none. Each
  // stripe is the previous one darkened by 0.96.
  EXPECT_EQ(CaptionStripes(12753794, 18), (std::vector<TColourValue>{12753794, 12227965, 11767672}))
      << "18 / 5 stripes, each component times 0.96";
  EXPECT_EQ(CaptionStripes(9934743, 10), (std::vector<TColourValue>{9934743, 9539985}));
  EXPECT_TRUE(CaptionStripes(12753794, 4).empty());
  // Each byte component scales on its own: 0x80 × 1.5 = 0xC0, 0x10 × 1.5 = 0x18, and 0xFF × 1.5 is
  // held at 0xFF.
  EXPECT_EQ(ScaledColour(0x80FF10, 1.5), 0xC0FF18u) << "components rounded, at most 255";
}

// Column keys are "Col" plus the index for the call stack, and "ColMod" or "ColPro" for modules
// and processes. There is one default width per column (6, 7 and 8).
TEST(DetailedSettings, KeysDefaultsAndNumbers) {
  EXPECT_EQ(ColumnKey(TDetailedList::CallStack, 0), "Col0");
  EXPECT_EQ(ColumnKey(TDetailedList::Modules, 6), "ColMod6");
  EXPECT_EQ(ColumnKey(TDetailedList::Processes, 7), "ColPro7");
  EXPECT_EQ(DefaultColumnWidths(TDetailedList::CallStack),
            (std::vector<int>{89, 92, 126, 126, 200, 61}));
  EXPECT_EQ(DefaultColumnWidths(TDetailedList::Modules),
            (std::vector<int>{80, 96, 175, 50, 54, 80, 712}));
  EXPECT_EQ(DefaultColumnWidths(TDetailedList::Processes),
            (std::vector<int>{48, 134, 232, 56, 57, 47, 52, 330}));
  const TDetailedPlacement defaults;
  EXPECT_EQ(defaults.Width, 745);
  EXPECT_EQ(defaults.Height, 468);
  EXPECT_EQ(defaults.State, wsNormal);
  // With no stored Left, the window is centred.
  EXPECT_FALSE(defaults.Left.has_value()) << "centred";
  // SettingNumber trims surrounding spaces and takes a sign, but empty text or trailing characters
  // ("12px") give the fallback.
  EXPECT_EQ(SettingNumber(" 120 ", 5), 120);
  EXPECT_EQ(SettingNumber("-40", 5), -40);
  EXPECT_EQ(SettingNumber("", 5), 5);
  EXPECT_EQ(SettingNumber("12px", 5), 5);
}

namespace {

// One expected list row: header flag, blank-separator flag, indent level, icon and cell texts.
struct TExpectedRow {
  bool header;
  bool empty;
  int level;
  int icon;
  std::vector<std::string> texts;
};

// The count is asserted first, so a wrong count stops before rows are indexed.
void ExpectRows(const TListViewItems& items, const std::vector<TExpectedRow>& expected) {
  ASSERT_EQ(items.Count(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE("row " + std::to_string(i));
    const TListViewRow& row = items.Row(i);
    EXPECT_EQ(row.Header, expected[i].header);
    EXPECT_EQ(row.Empty, expected[i].empty);
    EXPECT_EQ(row.Level, expected[i].level);
    EXPECT_EQ(row.Icon, expected[i].icon);
    EXPECT_EQ(row.Texts, expected[i].texts);
  }
}

}  // namespace

// The fixture stack yields one block per thread: a header naming the thread, its frames, then a
// blank row before the next thread's header. Empty cells stay as empty strings, so every data row
// has six.
TEST(DetailedRows, CallStack_ThreadBlocksHeadersBlankRowsAndIcons) {
  TReportFixture f;
  const TListViewItems rows = CallStackRows(f.Stack, f.Options, f.Threads);
  ExpectRows(
      rows,
      {
          {true, false, 0, riNone, {"Exception Thread: ID=1234; Priority=0; [Main]"}},
          {false,
           false,
           0,
           riPas,
           {"0040100D", "Brisole.exe", "Brisole.cpp", "TFormMain", "ButtonClick", "120[4]"}},
          {false,
           false,
           0,
           riPas,
           {"00401234", "Brisole.exe", "Brisole.cpp", "TFormMain", "SaveArchive", "98[12]"}},
          {false,
           false,
           0,
           riDll,
           {"7C816FD7", "kernel32.dll", "", "", "RegisterWaitForInputIdle", ""}},
          {false, true, 0, riNone, {}},
          {true, false, 0, riNone, {"Running Thread: ID=1300; Priority=15; Class=TSendThread"}},
          {false, false, 0, riDll, {"7C80B729", "kernel32.dll", "", "", "", ""}},
          {false,
           false,
           0,
           riPas,
           {"00402345", "Brisole.exe", "SendThread.cpp", "TSendThread", "Execute", "45[3]"}},
      });
  // Headers carry their kind, and data rows carry the location apart from their texts.
  EXPECT_EQ(rows.Row(0).Kind, THeaderKind::Faulting);
  EXPECT_EQ(rows.Row(5).Kind, THeaderKind::Running);
  EXPECT_EQ(rows.Row(1).Location.Unit, "Brisole.cpp");
  EXPECT_EQ(rows.Row(1).Location.Procedure, "ButtonClick");
}

// Rebuilds the stack: the fault frame, a unit-only and a routine-only row of the program module,
// then a unit row of the library module on the creator thread.
TEST(DetailedRows, CallStack_CreatorStackIndentedWithoutBlankRowAndTheExecutablesUnitRows) {
  TReportFixture f;
  f.Stack.Clear();
  f.AddRow({kFaultAddress, kProgramModule, "Brisole.cpp", "TFormMain", "ButtonClick", 120, 4,
            kExceptionThread, 1, true});
  f.AddRow({0x00401300, kProgramModule, "Brisole.cpp", "", "", 0, 0, kExceptionThread, 1, false,
            lpUnit});
  f.AddRow(
      {0x00401400, kProgramModule, "", "", "Run", 0, 0, kExceptionThread, 1, false, lpRoutine});
  f.AddRow(
      {0x00401500, kLibraryModule, "Params.cpp", "", "", 0, 0, kCreatorThread, 0, false, lpUnit});
  // Marks every entry of the program module as an executable before the rows are built.
  for (std::size_t i = 0; i < f.Stack.Count(); ++i) {
    TDovaroModuleInfo* entry = f.Stack[i].ModuleEntry;
    if (entry && entry->Handle == reinterpret_cast<TModuleHandle>(kProgramModule))
      entry->ModuleType = mtExecutable;
  }
  const TListViewItems rows = CallStackRows(f.Stack, f.Options, f.Threads);
  // Expected: the executable's unit-only row at 00401300 is left out, and its routine-only row
  // stays with riVcl. The creator thread's block follows directly with a level-1 header and no
  // blank row before it.
  ExpectRows(rows,
             {
                 {true, false, 0, riNone, {"Exception Thread: ID=1234; Priority=0; [Main]"}},
                 {false,
                  false,
                  0,
                  riPas,
                  {"0040100D", "Brisole.exe", "Brisole.cpp", "TFormMain", "ButtonClick", "120[4]"}},
                 {false, false, 0, riVcl, {"00401400", "Brisole.exe", "", "", "Run", ""}},
                 {true, false, 1, riNone, {"Calling Thread: ID=1100; Priority=2"}},
                 {false,
                  false,
                  0,
                  riDll,
                  {"00401500", "VInstallParamsClient.dll", "Params.cpp", "", "", ""}},
             });
  // The creator header is the third header kind.
  EXPECT_EQ(rows.Row(3).Kind, THeaderKind::Creator);
}

TEST(DetailedRows, ModulesAndProcesses_RowsColumnsAndIcons) {
  TReportFixture f;
  const TListViewItems modules = ModuleRows(f.Snapshot.ModuleRecords);
  ASSERT_EQ(modules.Count(), 3u);
  EXPECT_EQ(
      modules.Row(0).Texts,
      (std::vector<std::string>{"00400000", "Brisole.exe", "Brisole client", "2.4.x", "1800 Kb",
                                "2008-04-14 02:00:00", "C:\\Program Files\\Brisole"}));
  EXPECT_EQ(modules.Row(0).Icon, riVcl);
  EXPECT_EQ(modules.Row(1).Icon, riDll);
  const TListViewItems processes = ProcessRows(f.Snapshot.ProcessRecords);
  ASSERT_EQ(processes.Count(), 3u);
  EXPECT_EQ(processes.Row(1).Texts,
            (std::vector<std::string>{"1508", "explorer.exe", "Windows Shell | Explorer", "6.0.x",
                                      "28000 Kb", "Normal", "17", "C:\\WINDOWS"}));
  EXPECT_EQ(processes.Row(1).Icon, riNone);

  struct TIcon {
    const char* file;
    int icon;
  };
  // ModuleIcon goes by extension with case ignored: .bpl and .dpl give riBpl, .exe gives riVcl,
  // and any other extension or none gives riDll.
  for (const TIcon& row : {TIcon{"C:\\Apps\\Core.BPL", riBpl}, TIcon{"design.dpl", riBpl},
                           TIcon{"C:\\Apps\\Brisole.exe", riVcl}, TIcon{"MAIN.EXE", riVcl},
                           TIcon{"kernel32.dll", riDll}, TIcon{"noextension", riDll}}) {
    SCOPED_TRACE(row.file);
    EXPECT_EQ(ModuleIcon(row.file), row.icon);
  }

  const TDovaroModuleOptions options;
  const auto stack = ListColumns(TDetailedList::CallStack, options);
  ASSERT_EQ(stack.size(), 6u);
  EXPECT_EQ(stack[4].Caption, "Procedure/Method");
  EXPECT_TRUE(stack[5].RightAligned);
  EXPECT_FALSE(stack[4].RightAligned);
  const auto moduleColumns = ListColumns(TDetailedList::Modules, options);
  ASSERT_EQ(moduleColumns.size(), 7u);
  // Modules right-align only columns 3 and 4, processes columns 3 to 6, and the call stack only
  // its last column.
  for (std::size_t i = 0; i < 7; ++i) EXPECT_EQ(moduleColumns[i].RightAligned, i == 3 || i == 4);
  const auto processColumns = ListColumns(TDetailedList::Processes, options);
  ASSERT_EQ(processColumns.size(), 8u);
  EXPECT_EQ(processColumns[7].Caption, "Path");
  for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(processColumns[i].RightAligned, i >= 3 && i <= 6);
}

namespace {

// Helpers for the folding tests: a header at a level, a one-cell data row and a blank row.
TListViewRow Header(int level) {
  TListViewRow row;
  row.Header = true;
  row.Level = level;
  return row;
}

TListViewRow Data(const char* text) {
  TListViewRow row;
  row.Texts = {text};
  return row;
}

TListViewRow Blank() {
  TListViewRow row;
  row.Empty = true;
  return row;
}

}  // namespace

// Rows: header 0 with a and b, nested header 3 with c, blank row 5, then header 6 with d. Folding
// a header hides the rows after it up to, but not including, the next blank row or the end.
TEST(ListViewItems, Fold_TheBlockUpToTheNextEmptyRowANestedFoldedBlockStaysFolded) {
  TListViewItems items;
  for (TListViewRow row :
       {Header(0), Data("a"), Data("b"), Header(1), Data("c"), Blank(), Header(0), Data("d")}) {
    items.Add(std::move(row));
  }
  using V = std::vector<std::size_t>;
  EXPECT_EQ(items.VisibleRows(), (V{0, 1, 2, 3, 4, 5, 6, 7}));
  // Toggle returns true only for a header row in range.
  EXPECT_TRUE(items.Toggle(3));
  EXPECT_EQ(items.VisibleRows(), (V{0, 1, 2, 3, 5, 6, 7})) << "the creator block folded";
  EXPECT_TRUE(items.Toggle(0));
  // Folding header 0 hides rows 1 to 4, the nested header among them.
  EXPECT_EQ(items.VisibleRows(), (V{0, 5, 6, 7})) << "the thread block with its creator";
  EXPECT_TRUE(items.Toggle(0));
  // Unfolding the outer header keeps row 4 hidden, because header 3 keeps its own folded state.
  EXPECT_EQ(items.VisibleRows(), (V{0, 1, 2, 3, 5, 6, 7})) << "the creator block stays folded";
  EXPECT_TRUE(items.Toggle(6));
  // Header 6 has no blank row after it, so its block runs to the end.
  EXPECT_EQ(items.VisibleRows(), (V{0, 1, 2, 3, 5, 6}));
  EXPECT_FALSE(items.Toggle(1)) << "a data row does not fold";
  EXPECT_FALSE(items.Toggle(99));
  TListViewRow folded = Header(0);
  folded.Expanded = false;
  TListViewItems added;
  added.Add(folded);
  added.Add(Data("hidden"));
  added.Add(Blank());
  added.Add(Data("shown"));
  // A header added with Expanded false hides the rows added after it at once, up to the blank row.
  EXPECT_EQ(added.VisibleRows(), (V{0, 2, 3})) << "rows added under a folded header";
}

// Glyph square: at level 0 it covers x and y from 2 to 12 inclusive. Each level shifts it 16
// right, so level 1 covers x 18 to 28. Data rows never hit.
TEST(ListViewItems, Glyph_HitOnlyInsideItsSquare) {
  struct TRow {
    int level;
    bool header;
    int x, y;
    bool hits;
  };
  const TRow rows[] = {
      {0, true, 2, 2, true},   {0, true, 12, 12, true}, {0, true, 7, 7, true},
      {0, true, 1, 7, false},  {0, true, 13, 7, false}, {0, true, 7, 1, false},
      {0, true, 7, 13, false}, {0, true, 40, 7, false}, {1, true, 18, 7, true},
      {1, true, 28, 7, true},  {1, true, 17, 7, false}, {1, true, 29, 7, false},
      {1, true, 7, 7, false},  {0, false, 7, 7, false},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(std::to_string(row.level) + ": " + std::to_string(row.x) + "," +
                 std::to_string(row.y));
    TListViewRow item = row.header ? Header(row.level) : Data("x");
    item.Level = row.level;
    EXPECT_EQ(TListViewItems::HitsGlyph(item, row.x, row.y), row.hits);
  }
}

// The output is a fixed RTF header with a font table (charset and name) and a colour table, then
// \f0 and \fs at twice the point size: 8 gives 16, 10 gives 20.
TEST(RichText, Header_EscapesAndParagraphs) {
  const std::string header =
      "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1040{\\fonttbl{\\f0\\fmodern\\fprq1\\fcharset0 "
      "Lucida Console;}}\r\n{\\colortbl "
      ";\\red0\\green100\\blue100;\\red0\\green0\\blue0;\\red40\\green40\\blue40;"
      "\\red0\\green0\\blue"
      "160;\\red160\\green0\\blue0;\\red80\\green80\\blue80;\\red0\\green100\\blue0;}\r\n";
  EXPECT_EQ(RichTextOf("", TRichPage::General, 0, "Lucida Console", 8), header + "\\f0\\fs16}");
  EXPECT_EQ(
      RichTextOf("Title\r\n  a {b}: c\\d\r\n", TRichPage::General, 0, "Lucida Console", 8),
      header +
          "\\f0\\fs16\\cf1\\b Title\\par\r\n\\cf5\\b0   a \\{b\\}: \\cf4\\b0 c\\\\d\\par\r\n\\par}")
      << "one more paragraph for the line end the document's end takes";
  // A lone "\n" or "\r" ends a paragraph just as "\r\n" does. A last line without a line end
  // closes with "}" and no \par.
  const std::string cpu = RichTextOf("x\ny\r9", TRichPage::Cpu, 238, "Courier New", 10);
  EXPECT_EQ(cpu.substr(cpu.find("\\f0\\fs20")),
            "\\f0\\fs20\\cf3\\b x\\par\r\n\\cf3\\b0 y\\par\r\n\\cf0\\b0 9}")
      << "lone line ends are paragraphs too";
  EXPECT_NE(
      RichTextOf("", TRichPage::Cpu, 238, "Courier New", 10).find("\\fcharset238 Courier New;"),
      std::string::npos);
  // Backslashes are doubled and braces escaped. A tab becomes \tab and a space, so the next letter
  // does not join the control word.
  EXPECT_EQ(EscapedRichText("a\\b{c}\td"), "a\\\\b\\{c\\}\\tab d");
}

// ColouredLine splits one line into coloured runs, given the page and the line's index within it.
TEST(RichText, Colours_GeneralAssemblerAndCpuLines) {
  struct TRow {
    TRichPage page;
    std::size_t index;
    const char* line;
    std::vector<TRichRun> runs;
  };
  // Worked: an assembler line splits into address, bold mnemonic, operands and the ';' comment. A
  // register line splits into name, value and the spaces between pairs. A dump line splits into
  // addresses, hex bytes and the character column. An empty line gives no runs.
  const TRow rows[] = {
      {TRichPage::General, 0, "ZuderaDod 6.1.05 RC 6", {{"ZuderaDod 6.1.05 RC 6", rcTeal, true}}},
      {TRichPage::General, 2, "Application:", {{"Application:", rcDarkGrey, true}}},
      {TRichPage::General, 3, "--------------", {{"--------------", rcDarkGrey, false}}},
      {TRichPage::General,
       4,
       "  1.2 Name/Description: Brisole.exe - (Brisole client)",
       {{"  1.2 Name/Description: ", rcRed, false},
        {"Brisole.exe - (Brisole client)", rcBlue, false}}},
      {TRichPage::General,
       9,
       "                        SeUndockPrivilege",
       {{"                        SeUndockPrivilege", rcDefault, false}}},
      {TRichPage::General, 5, "", {}},
      {TRichPage::Assembler,
       0,
       "Assembler Information:",
       {{"Assembler Information:", rcDarkGrey, true}}},
      {TRichPage::Assembler, 1, "-------", {{"-------", rcDarkGrey, false}}},
      {TRichPage::Assembler,
       2,
       "; Brisole.TFormMain.ButtonClick (Line=116 - Offset=0)",
       {{"; Brisole.TFormMain.ButtonClick (Line=116 - Offset=0)", rcGrey, false}}},
      {TRichPage::Assembler,
       8,
       "00401006  mov     dword ptr [esp], $00402010  ; 'Unable to create directory'",
       {{"00401006  ", rcRed, false},
        {"mov", rcBlue, true},
        {"     dword ptr [esp], $00402010  ", rcGreen, false},
        {"; 'Unable to create directory'", rcGrey, false}}},
      {TRichPage::Assembler,
       9,
       "00401010  nop",
       {{"00401010  ", rcRed, false}, {"nop", rcBlue, true}}},
      {TRichPage::Cpu, 0, "Registers:", {{"Registers:", rcDarkGrey, true}}},
      {TRichPage::Cpu, 1, "----------", {{"----------", rcDarkGrey, false}}},
      {TRichPage::Cpu,
       2,
       "EAX: 00A41C20   EDI: 0012FF44",
       {{"EAX:", rcBlack, false},
        {" 00A41C20", rcBlue, false},
        {"   ", rcDefault, false},
        {"EDI:", rcBlack, false},
        {" 0012FF44", rcBlue, false}}},
      {TRichPage::Cpu,
       7,
       "Stack:               Memory Dump:",
       {{"Stack:               Memory Dump:", rcDarkGrey, true}}},
      {TRichPage::Cpu,
       9,
       "0012FF00: 00402010 0040100D: 89 50 10 90 90 C9 C3 CC CC CC CC CC CC CC CC CC  "
       ".P..............",
       {{"0012FF00:", rcRed, false},
        {" 00402010 ", rcBlue, false},
        {"0040100D:", rcRed, false},
        {" 89 50 10 90 90 C9 C3 CC CC CC CC CC CC CC CC CC ", rcBlue, false},
        {" .P..............", rcGreen, false}}},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.line);
    const std::vector<TRichRun> runs = ColouredLine(row.line, row.index, row.page);
    EXPECT_EQ(runs, row.runs);
    std::string joined;
    for (const TRichRun& run : runs) joined += run.Text;
    // The runs must rejoin to the exact line, so splitting neither drops nor repeats a character.
    EXPECT_EQ(joined, row.line) << "the runs keep the line";
  }
}

// The message is a fixed block of 376 bytes. It holds four 90-byte character fields at 0, 90, 180
// and 270: the first empty here, then unit, class and procedure. At 360 follow four 32-bit
// numbers, lowest byte first: the line and offset parsed from "120[4]", then BuildLow and
// BuildHigh.
TEST(DevelopmentHandOff, Message_BytesOfTheFieldsAndNumbers) {
  TRowLocation location;
  location.Unit = "Brisole.cpp";
  location.Class = "TFormMain";
  location.Procedure = "ButtonClick";
  location.BuildLow = 0x11223344;
  location.BuildHigh = 0x55667788;
  const TDevelopmentMessage message = DevelopmentMessage(location, "120[4]");
  unsigned char bytes[376];
  // Copying the raw bytes checks the block's layout, not just its fields.
  std::memcpy(bytes, &message, sizeof bytes);
  for (int i = 0; i < 90; ++i) ASSERT_EQ(bytes[i], 0) << "the first field is empty: " << i;
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes + 90)), "Brisole.cpp");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes + 180)), "TFormMain");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes + 270)), "ButtonClick");
  const unsigned char numbers[16] = {120,  0,    0,    0,    4,    0,    0,    0,
                                     0x44, 0x33, 0x22, 0x11, 0x88, 0x77, 0x66, 0x55};
  EXPECT_EQ(std::memcmp(bytes + 360, numbers, 16), 0);

  struct TRow {
    const char* line;
    std::int32_t number, offset;
  };
  // A number alone gives offset -1, and empty text gives 0 and -1. A non-numeric bracket in "7[x]"
  // keeps the line but leaves offset -1, while "2000000[12]" gives both values.
  for (const TRow& row : {TRow{"45", 45, -1}, TRow{"", 0, -1}, TRow{"7[x]", 7, -1},
                          TRow{"2000000[12]", 2000000, 12}}) {
    SCOPED_TRACE(row.line);
    const TDevelopmentMessage m = DevelopmentMessage({}, row.line);
    EXPECT_EQ(m.Line, row.number);
    EXPECT_EQ(m.LineOffset, row.offset);
  }
  // A 200-character unit is cut to 89 characters, so the 90-byte field keeps its terminating zero.
  location.Unit = std::string(200, 'u');
  const TDevelopmentMessage cut = DevelopmentMessage(location, "1[0]");
  EXPECT_EQ(std::string(cut.Unit), std::string(89, 'u')) << "cut to 89 characters and a zero";
  // The mailslot name is the fixed local mailslot path with the number appended in decimal, 0
  // included.
  EXPECT_EQ(DevelopmentMailslotName(0), "\\\\.\\mailslot\\ZuderaDod0");
  EXPECT_EQ(DevelopmentMailslotName(4321), "\\\\.\\mailslot\\ZuderaDod4321");
}
