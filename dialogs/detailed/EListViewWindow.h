// The owner-drawn report-style list view of a detailed dialog's page: it
// holds the rows of a TListViewItems and shows the visible ones as the items
// of a list whose data it keeps (LVS_OWNERDATA: the control asks for each
// cell's text, so LVM_GETITEMTEXT reads what the paint shows, and a long call
// stack is listed at once), paints them with the row icons and the header
// rows' glyphs in the list's colours, and folds a header's block when its
// glyph is clicked or the header is activated. On the page's thread.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <optional>
#include <vector>

#include "dialogs/detailed/EDetailedRows.h"
#include "dialogs/detailed/EListViewItems.h"

// The list's colours (24-bit, blue in the high byte).
inline constexpr COLORREF kListSelectedBackground = 15850188;
inline constexpr COLORREF kListBackground = 0xFFFFFF;
inline constexpr COLORREF kListFocusedFrame = 12937777;
inline constexpr COLORREF kListUnfocusedFrame = 14857624;
inline constexpr COLORREF kListHeaderBand = 14722171;
inline constexpr COLORREF kListRowLine = 12766158;
inline constexpr COLORREF kRunningThreadText = 0x800000;
inline constexpr COLORREF kFaultingThreadText = 128;
inline constexpr COLORREF kOtherThreadText = 6316128;
// A row's height in pixels: an icon and a pixel above and below.
inline constexpr int kListRowHeight = 18;

class TListViewWindow {
 public:
  // Takes over the list view `list`: its columns (captions, alignment,
  // `widths`), font, colours, images and rows.
  TListViewWindow(HWND list, TListViewItems items, const std::vector<TListColumn>& columns,
                  const std::vector<int>& widths, HFONT font);
  ~TListViewWindow();
  TListViewWindow(const TListViewWindow&) = delete;
  TListViewWindow& operator=(const TListViewWindow&) = delete;

  HWND Window() const { return list_; }
  const TListViewItems& Items() const { return items_; }
  std::vector<int> ColumnWidths() const;

  // WM_DRAWITEM of the list.
  void Draw(const DRAWITEMSTRUCT& item) const;
  // LVN_GETDISPINFOA or LVN_GETDISPINFOW of the list: an item's texts, icon
  // and row index.
  void DisplayInfo(NMHDR& header) const;
  // A click at `point` (the list's client coordinates) on list item `item`:
  // a header's block folds or unfolds when the click hits its glyph.
  void Click(int item, POINT point);
  // A row activated (double click or Enter): a header folds or unfolds; a
  // data row is returned for its hand-off.
  std::optional<std::size_t> Activate(int item);

 private:
  void Fill();
  void Toggle(int item);
  std::optional<std::size_t> RowOf(int item) const;
  void DrawHeader(HDC dc, const RECT& r, const TListViewRow& row) const;
  void DrawData(HDC dc, const RECT& r, const TListViewRow& row) const;

  HWND list_;
  TListViewItems items_;
  std::vector<std::size_t> visible_;  // the row of each item of the list
  std::vector<bool> rightAligned_;
  HIMAGELIST images_ = nullptr;
  HBITMAP plus_ = nullptr;
  HBITMAP minus_ = nullptr;
};

// WM_MEASUREITEM of an owner-drawn list (it comes before the page knows the
// list): every row kListRowHeight high.
void MeasureListRow(MEASUREITEMSTRUCT& item);
