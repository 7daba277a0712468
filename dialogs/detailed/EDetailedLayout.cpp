/*
 * Computes the detailed dialog's geometry from measurements the window code passes in: the bottom
 * area's extra height, the mapping between tabs and the six pages, the collapsed window's size,
 * each resize's control rectangles and the tab page's rectangles. Every function is a pure
 * calculation over its arguments and the constants below. BottomExtraHeight's result is meant for
 * the ExtraHeight fields of CollapsedSize and LayOutDetailedDialog, and DetailedButtonWidth's for
 * ButtonWidth. TabPages gives the tab order that TabOfPage and FirstPage search, and PageOfTab
 * reaches the same mapping by arithmetic.
 */
#include "dialogs/detailed/EDetailedLayout.h"

#include <algorithm>

#include "dialogs/detailed/EDetailedResources.h"

namespace {

constexpr int kExtraOneRow = 20;
constexpr int kExtraTwoRows = 34;
constexpr int kWidestLineMargin = 16;
constexpr int kCollapsedSideRoom = 58;  // the picture's column and the margins
constexpr int kCollapsedBaseHeight = 86;
constexpr int kCollapsedTextAllowance = 39;  // text height the base height already holds
constexpr int kLabelLeft = 48;
constexpr int kLabelTop = 8;
constexpr int kDetailedLabelHeight = 42;
constexpr int kButtonsAboveExtra = 32;
constexpr int kButtonEdge = 5;
constexpr int kButtonGap = 8;
constexpr int kFirstBoxRow = 34;
constexpr int kSecondBoxRow = 50;
constexpr int kBoxEdge = 4;
constexpr int kScreenshotLeft = 23;
constexpr int kTabsTop = 52;
constexpr int kTabsEdge = 4;
constexpr int kTabsBelowExtra = 90;
// The page sits in the tab control's display area moved this far left and
// up; its content control starts this far in and this far down, and is this
// much narrower and lower than the area.
constexpr int kPageShiftLeft = 3;
constexpr int kPageShiftUp = 1;
constexpr int kContentLeft = 3;
constexpr int kContentTop = 20;
constexpr int kContentNarrower = 8;
constexpr int kContentLower = 24;
constexpr int kLabelAboveContent = 2;

// Turns an origin and a size into edges, so At(5, 10, 75, 25) gives {5, 10, 80, 35}.
TDialogRect At(int left, int top, int width, int height) {
  return {left, top, left + width, top + height};
}

}  // namespace

int BottomExtraHeight(const TBottomOffer& o) {
  if (!o.Sending && !o.Screenshot && !o.Copy && !o.SupportLink) return 0;
  // Two rows are needed when both left-hand boxes or both right-hand items show: sending alone
  // gives 20, sending with the screenshot 34, and the copy box with sending but no link still 20.
  if ((o.Sending && o.Screenshot) || (o.Copy && o.SupportLink)) return kExtraTwoRows;
  return kExtraOneRow;
}

std::vector<TDetailedPage> TabPages(const TTabSet& tabs) {
  // The pairs are appended in page order, so a page's index in this vector is its tab index.
  std::vector<TDetailedPage> pages = {pgGeneral, pgCallStack};
  if (tabs.ModulesAndProcesses) pages.insert(pages.end(), {pgModules, pgProcesses});
  if (tabs.AssemblerAndCpu) pages.insert(pages.end(), {pgAssembler, pgCpu});
  return pages;
}

TDetailedPage PageOfTab(int tab, const TTabSet& tabs) {
  int page = tab;
  // With modules and processes absent but assembler and CPU present, tab 2 becomes 4 (pgAssembler)
  // and tab 3 becomes 5 (pgCpu), matching TabPages; with both pairs absent tab 2 goes to 4 and
  // then 6.
  if (page > 1) {
    if ((page == 2 || page == 3) && !tabs.ModulesAndProcesses) page += 2;
    if ((page == 4 || page == 5) && !tabs.AssemblerAndCpu) page += 2;
  }
  // The clamp keeps any tab, including negative or too-large ones and the 6 above, within the
  // enum's range before the cast.
  return static_cast<TDetailedPage>(std::clamp(page, 0, kDetailedPageCount - 1));
}

int TabOfPage(TDetailedPage page, const TTabSet& tabs) {
  const std::vector<TDetailedPage> pages = TabPages(tabs);
  const auto at = std::find(pages.begin(), pages.end(), page);
  return at == pages.end() ? -1 : static_cast<int>(at - pages.begin());
}

TDetailedPage FirstPage(int firstTab, const TTabSet& tabs) {
  // Numbers outside 0..5 are rejected before the cast, so the enum never holds an invalid value; a
  // page whose tab is hidden, such as pgCpu without AssemblerAndCpu, also falls back to the
  // general page.
  if (firstTab < 0 || firstTab >= kDetailedPageCount) return pgGeneral;
  const auto page = static_cast<TDetailedPage>(firstTab);
  return TabOfPage(page, tabs) < 0 ? pgGeneral : page;
}

TCollapsedSize CollapsedSize(const TCollapsedInput& in) {
  TCollapsedSize out;
  // The horizontal space the window needs besides the text: both frames plus the picture column
  // and margins; a frame width of 3 gives 64.
  const int frames = 2 * in.FrameWidth + kCollapsedSideRoom;
  int widest = 0;
  for (int width : in.LineWidths) widest = std::max(widest, width);
  // With frames 64 and line widths {300, 900}, the text width is min(916, 576) = 576.
  out.TextWidth = std::min(widest + kWidestLineMargin, kCollapsedMaximumWidth - frames);
  int lines = 0;
  for (int width : in.LineWidths) {
    // A line wider than the text takes as many wrapped lines as it needs.
    lines += width > out.TextWidth ? (width + out.TextWidth - 1) / out.TextWidth : 1;
  }
  out.TextHeight = lines * in.LineHeight;
  out.WindowWidth = std::max(out.TextWidth + frames, kCollapsedMinimumWidth);
  // Only text taller than the allowance grows the window, so the 39-pixel example adds nothing
  // beyond the base height.
  out.WindowHeight = std::max(out.TextHeight - kCollapsedTextAllowance, 0) + 2 * in.FrameHeight +
                     in.CaptionHeight + kCollapsedBaseHeight + in.ExtraHeight;
  out.Label = At(kLabelLeft, kLabelTop, out.TextWidth, out.TextHeight);
  return out;
}

int DetailedButtonWidth(const std::vector<int>& textWidths) {
  // Starting at the minimum means an empty list of widths still yields 75.
  int width = kMinimumButtonWidth;
  for (int text : textWidths) width = std::max(width, text);
  return width;
}

TDetailedLayout LayOutDetailedDialog(const TDetailedLayoutInput& in) {
  TDetailedLayout out;
  auto& c = out.Controls;
  const int w = in.ButtonWidth;
  const int h = kDetailedButtonHeight;
  // All buttons and boxes hang from this line; a client height of 300 with extra height 34 puts it
  // at 234.
  const int line = in.ClientHeight - in.ExtraHeight - kButtonsAboveExtra;
  out.ButtonLine = line;
  if (in.ShowTerminate) c[IDC_DETAILED_TERMINATE] = At(kButtonEdge, line, w, h);
  const int customLeft = in.ShowTerminate ? kButtonEdge + w + kButtonGap : kButtonEdge;
  if (in.ShowCustom) c[IDC_DETAILED_CUSTOM] = At(customLeft, line, w, h);
  int okLeft = (in.ClientWidth - w) / 2;
  // With client width 400, button width 75 and terminate shown, custom sits at 88 and centred OK
  // would be at 162, under 88 + 75 = 163, so OK moves to 171.
  if (in.ShowCustom && okLeft < customLeft + w) okLeft = customLeft + w + kButtonGap;
  c[IDC_DETAILED_OK] = At(okLeft, line, w, h);
  if (in.ShowDetails) c[IDC_DETAILED_DETAILS] = At(in.ClientWidth - w - kButtonEdge, line, w, h);

  const int half = in.ClientWidth / 2;
  if (in.Offer.Sending) {
    c[IDC_DETAILED_SEND] = At(kBoxEdge, line + kFirstBoxRow, half - kBoxEdge, in.CheckBoxHeight);
  }
  if (in.Offer.Screenshot) {
    c[IDC_DETAILED_SCREENSHOT] =
        At(kScreenshotLeft, line + kSecondBoxRow, half - kScreenshotLeft, in.CheckBoxHeight);
  }
  if (in.Offer.Copy) {
    c[IDC_DETAILED_COPY] = At(half, line + kFirstBoxRow, half - kBoxEdge, in.CheckBoxHeight);
  }
  if (in.Offer.SupportLink) {
    // With the copy box in the first right-hand row, the link drops to the second.
    const int top = line + (in.Offer.Copy ? kSecondBoxRow : kFirstBoxRow);
    out.Link = At(in.ClientWidth - kBoxEdge - in.LinkWidth, top, in.LinkWidth, in.LinkHeight);
  }
  if (in.Detailed) {
    c[IDC_DETAILED_TABS] = At(kTabsEdge, kTabsTop, in.ClientWidth - 2 * kTabsEdge,
                              in.ClientHeight - in.ExtraHeight - kTabsBelowExtra);
    c[IDC_DETAILED_MESSAGE] =
        At(kLabelLeft, kLabelTop, in.ClientWidth - kLabelLeft - 2 * kBoxEdge, kDetailedLabelHeight);
  }
  return out;
}

bool InsideWorkArea(const TDialogRect& window, const TDialogRect& area) {
  return window.Left >= area.Left && window.Top >= area.Top && window.Right <= area.Right &&
         window.Bottom <= area.Bottom && window.Width() > 0 && window.Height() > 0;
}

TDialogRect PageRect(const TDialogRect& display) {
  // Both edges move by the same amount, so the page keeps the display area's size.
  return {display.Left - kPageShiftLeft, display.Top - kPageShiftUp, display.Right - kPageShiftLeft,
          display.Bottom - kPageShiftUp};
}

TDialogRect PageContentRect(const TDialogRect& display) {
  // The top is a fixed offset rather than one derived from display.Top, since the rectangle is in
  // the page window's own coordinates.
  return At(display.Left + kContentLeft, kContentTop, display.Width() - kContentNarrower,
            display.Height() - kContentLower);
}

TDialogRect PageLabelRect(const TDialogRect& display, int lineHeight) {
  // The label's top is 20 minus its height minus 2, clamped at 0: a line height of 13 gives 5,
  // while 20 gives 0 and the label then reaches into the content's top.
  return At(display.Left + kContentLeft, std::max(0, kContentTop - lineHeight - kLabelAboveContent),
            display.Width() - kContentNarrower, lineHeight);
}
