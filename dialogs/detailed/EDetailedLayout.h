// Where the detailed dialog puts things, in pixels: the bottom area and its
// extra height, the tabs and the pages they show, the collapsed window's
// size, the layout on every resize, the stored rectangle's test and the
// page's rectangles. Pure: the window code measures the texts and hands the
// measures in.
#pragma once

#include <map>
#include <vector>

#include "dialogs/EDialogLayout.h"

// The six pages, by their index.
enum TDetailedPage : int {
  pgGeneral = 0,
  pgCallStack = 1,
  pgModules = 2,
  pgProcesses = 3,
  pgAssembler = 4,
  pgCpu = 5,
};
inline constexpr int kDetailedPageCount = 6;

// What the bottom area offers.
struct TBottomOffer {
  bool Sending = false;
  bool Screenshot = false;
  bool Copy = false;
  bool SupportLink = false;
};
// 0 when nothing is offered, 34 with sending and the screenshot or with the
// copy box and the support link, else 20.
int BottomExtraHeight(const TBottomOffer& offer);

// Which tabs there are: General and Call Stack always, Modules and
// Processes with LogModulesAndProcesses, Assembler and CPU with
// LogAssemblerAndCpu.
struct TTabSet {
  bool ModulesAndProcesses = false;
  bool AssemblerAndCpu = false;
};
// The page of each tab, in tab order.
std::vector<TDetailedPage> TabPages(const TTabSet& tabs);
// The page a selected tab shows: tab n > 1 gains 2 when n is 2 or 3 and the
// modules and processes tabs are absent, then 2 more when that is 4 or 5
// and the assembler and CPU tabs are absent.
TDetailedPage PageOfTab(int tab, const TTabSet& tabs);
// The tab that shows `page`; -1 when the page has no tab.
int TabOfPage(TDetailedPage page, const TTabSet& tabs);
// The page to open first: FirstTab, or the general page when FirstTab names
// a page without a tab (or no page at all).
TDetailedPage FirstPage(int firstTab, const TTabSet& tabs);

// The collapsed window: the message's lines and one more line (the send box's
// text, four spaces and the copy box's text), measured in the message font.
struct TCollapsedInput {
  std::vector<int> LineWidths;
  int LineHeight = 0;
  int FrameWidth = 0;  // of the window's fixed frame
  int FrameHeight = 0;
  int CaptionHeight = 0;  // the caption-height metric in use
  int ExtraHeight = 0;    // the bottom area's
};
struct TCollapsedSize {
  int TextWidth = 0;
  int TextHeight = 0;
  int WindowWidth = 0;
  int WindowHeight = 0;
  TDialogRect Label;  // the message
};
inline constexpr int kCollapsedMaximumWidth = 640;
inline constexpr int kCollapsedMinimumWidth = 340;
// The widest line plus 16 sets the text width, capped at 640 - (2 x frame
// width + 58), each longer line taking as many wrapped lines as it needs; the
// window is text width + 2 x frame width + 58 wide (at least 340) and
// max(text height - 39, 0) + 2 x frame height + caption height + 86 high,
// plus the bottom area's extra height.
TCollapsedSize CollapsedSize(const TCollapsedInput& input);

// The buttons' width: the largest of 75 and the given widths (each of the
// texts OkButton to HelpButton measured with an extra "O").
inline constexpr int kDetailedButtonHeight = 25;
int DetailedButtonWidth(const std::vector<int>& textWidths);

struct TDetailedLayoutInput {
  int ClientWidth = 0;
  int ClientHeight = 0;
  int ExtraHeight = 0;
  int ButtonWidth = 75;
  bool ShowTerminate = false;
  bool ShowCustom = false;
  bool ShowDetails = false;
  bool Detailed = false;  // detailed mode: the tabs and the two-line label
  TBottomOffer Offer;
  int CheckBoxHeight = 0;
  int LinkWidth = 0;  // the support link's text in the underlined font
  int LinkHeight = 0;
};
struct TDetailedLayout {
  std::map<int, TDialogRect> Controls;  // by control id; hidden controls are absent
  TDialogRect Link;                     // empty without the support link
  int ButtonLine = 0;
};
// Buttons on the line client height - extra height - 32: terminate or
// restart at x 5, the custom button right of it, OK centred (right of the
// custom button when they would overlap), details at the right edge; the
// send box at (4, line + 34) half the client wide, the copy box beside it on
// the right half, the screenshot box at (23, line + 50); the support link
// right-aligned 4 pixels from the right edge at line + 34 (line + 50 with the
// copy box); in detailed mode the tabs at (4, 52), client width - 8 wide and
// client height - extra height - 90 high, and the message at (48, 8),
// client width - 56 wide and 42 high.
TDetailedLayout LayOutDetailedDialog(const TDetailedLayoutInput& input);

// Whether a stored window rectangle lies inside the work area.
bool InsideWorkArea(const TDialogRect& window, const TDialogRect& area);

// The page's rectangle: the tab control's display area moved 3 left and 1
// up. The content control's: at (display left + 3, 20) in the page, the
// display area's width - 8 wide and height - 24 high. The caption label's
// stands above it.
TDialogRect PageRect(const TDialogRect& displayArea);
TDialogRect PageContentRect(const TDialogRect& displayArea);
TDialogRect PageLabelRect(const TDialogRect& displayArea, int lineHeight);
