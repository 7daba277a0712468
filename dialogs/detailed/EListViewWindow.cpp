#include "dialogs/detailed/EListViewWindow.h"

#include "dialogs/EDialogFrame.h"
#include "dialogs/detailed/EDetailedResources.h"

namespace {

constexpr COLORREF kIconMask = RGB(255, 0, 255);  // the icons' transparent colour
constexpr int kIconSize = 16;
constexpr UINT kCellFormat = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX;
constexpr int kRightMargin = 6;

HBITMAP Picture(const char* name) {
  return static_cast<HBITMAP>(
      LoadImageA(DialogResourceModule(), name, IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR));
}

void FillColour(HDC dc, const RECT& r, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

COLORREF HeaderTextColour(THeaderKind kind) {
  switch (kind) {
    case THeaderKind::Running:
      return kRunningThreadText;
    case THeaderKind::Faulting:
      return kFaultingThreadText;
    default:
      return kOtherThreadText;
  }
}

// Lets Enter reach the list (for activating a row) instead of the dialog's
// default button.
LRESULT CALLBACK ListSubclass(HWND window, UINT message, WPARAM w, LPARAM l, UINT_PTR, DWORD_PTR) {
  if (message == WM_GETDLGCODE) {
    const auto* key = reinterpret_cast<const MSG*>(l);
    LRESULT code = DefSubclassProc(window, message, w, l);
    if (key && key->message == WM_KEYDOWN && key->wParam == VK_RETURN) code |= DLGC_WANTMESSAGE;
    return code;
  }
  return DefSubclassProc(window, message, w, l);
}

constexpr UINT_PTR kSubclassId = 1;

}  // namespace

void MeasureListRow(MEASUREITEMSTRUCT& item) {
  item.itemHeight = kListRowHeight;
}

TListViewWindow::TListViewWindow(HWND list, TListViewItems items,
                                 const std::vector<TListColumn>& columns,
                                 const std::vector<int>& widths, HFONT font)
    : list_(list), items_(std::move(items)) {
  SendMessageA(list_, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  SendMessageA(list_, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
  SendMessageA(list_, LVM_SETBKCOLOR, 0, kListBackground);
  SendMessageA(list_, LVM_SETTEXTBKCOLOR, 0, kListBackground);
  SendMessageA(list_, LVM_SETTEXTCOLOR, 0, RGB(0, 0, 0));
  images_ = ImageList_Create(kIconSize, kIconSize, ILC_COLOR24 | ILC_MASK, 4, 0);
  for (const char* name : {EL_DLL_NAME, EL_BPL_NAME, EL_VCL_NAME, EL_PAS_NAME}) {
    if (HBITMAP icon = Picture(name)) {
      ImageList_AddMasked(images_, icon, kIconMask);
      DeleteObject(icon);
    }
  }
  SendMessageA(list_, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(images_));
  plus_ = Picture(EL_PLUS_NAME);
  minus_ = Picture(EL_MINUS_NAME);
  for (std::size_t i = 0; i < columns.size(); ++i) {
    LVCOLUMNA column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT | LVCF_SUBITEM;
    column.fmt = columns[i].RightAligned ? LVCFMT_RIGHT : LVCFMT_LEFT;
    column.cx = i < widths.size() ? widths[i] : 100;
    column.pszText = const_cast<char*>(columns[i].Caption.c_str());
    column.iSubItem = static_cast<int>(i);
    SendMessageA(list_, LVM_INSERTCOLUMNA, i, reinterpret_cast<LPARAM>(&column));
    rightAligned_.push_back(columns[i].RightAligned);
  }
  SetWindowSubclass(list_, &ListSubclass, kSubclassId, 0);
  Fill();
}

TListViewWindow::~TListViewWindow() {
  if (IsWindow(list_)) {
    RemoveWindowSubclass(list_, &ListSubclass, kSubclassId);
    SendMessageA(list_, LVM_SETIMAGELIST, LVSIL_SMALL, 0);
  }
  if (images_) ImageList_Destroy(images_);
  if (plus_) DeleteObject(plus_);
  if (minus_) DeleteObject(minus_);
}

std::vector<int> TListViewWindow::ColumnWidths() const {
  std::vector<int> widths;
  for (std::size_t i = 0; i < rightAligned_.size(); ++i) {
    widths.push_back(static_cast<int>(SendMessageA(list_, LVM_GETCOLUMNWIDTH, i, 0)));
  }
  return widths;
}

void TListViewWindow::InsertRow(int position, std::size_t index) {
  const TListViewRow& row = items_.Row(index);
  LVITEMA item{};
  item.mask = LVIF_TEXT | LVIF_PARAM | LVIF_IMAGE;
  item.iItem = position;
  item.iImage = row.Icon;
  item.lParam = static_cast<LPARAM>(index);
  item.pszText = const_cast<char*>(row.Texts.empty() ? "" : row.Texts[0].c_str());
  const auto at =
      static_cast<int>(SendMessageA(list_, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
  for (std::size_t column = 1; column < row.Texts.size(); ++column) {
    LVITEMA cell{};
    cell.iSubItem = static_cast<int>(column);
    cell.pszText = const_cast<char*>(row.Texts[column].c_str());
    SendMessageA(list_, LVM_SETITEMTEXTA, at, reinterpret_cast<LPARAM>(&cell));
  }
}

void TListViewWindow::Fill() {
  SendMessageA(list_, WM_SETREDRAW, FALSE, 0);
  SendMessageA(list_, LVM_DELETEALLITEMS, 0, 0);
  const std::vector<std::size_t> visible = items_.VisibleRows();
  SendMessageA(list_, LVM_SETITEMCOUNT, visible.size(), 0);
  int position = 0;
  for (std::size_t index : visible) InsertRow(position++, index);
  SendMessageA(list_, WM_SETREDRAW, TRUE, 0);
}

std::optional<std::size_t> TListViewWindow::RowOf(int item) const {
  if (item < 0) return std::nullopt;
  LVITEMA query{};
  query.mask = LVIF_PARAM;
  query.iItem = item;
  if (!SendMessageA(list_, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&query))) return std::nullopt;
  const auto row = static_cast<std::size_t>(query.lParam);
  if (row >= items_.Count()) return std::nullopt;
  return row;
}

void TListViewWindow::Toggle(int item) {
  const std::optional<std::size_t> row = RowOf(item);
  if (!row) return;
  const std::size_t before = items_.VisibleRows().size();
  if (!items_.Toggle(*row)) return;
  const std::vector<std::size_t> after = items_.VisibleRows();
  // The block's rows leave or come back right after the header.
  SendMessageA(list_, WM_SETREDRAW, FALSE, 0);
  if (after.size() < before) {
    for (std::size_t i = after.size(); i < before; ++i) {
      SendMessageA(list_, LVM_DELETEITEM, item + 1, 0);
    }
  } else {
    for (std::size_t i = 0; i < after.size() - before; ++i) {
      InsertRow(item + 1 + static_cast<int>(i), after[item + 1 + i]);
    }
  }
  SendMessageA(list_, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(list_, nullptr, TRUE);
}

void TListViewWindow::Click(int item, POINT point) {
  const std::optional<std::size_t> row = RowOf(item);
  if (!row) return;
  RECT bounds{};
  bounds.left = LVIR_BOUNDS;
  if (!SendMessageA(list_, LVM_GETITEMRECT, item, reinterpret_cast<LPARAM>(&bounds))) return;
  if (TListViewItems::HitsGlyph(items_.Row(*row), point.x - bounds.left, point.y - bounds.top)) {
    Toggle(item);
  }
}

std::optional<std::size_t> TListViewWindow::Activate(int item) {
  const std::optional<std::size_t> row = RowOf(item);
  if (!row) return std::nullopt;
  if (items_.Row(*row).Header) {
    Toggle(item);
    return std::nullopt;
  }
  return row;
}

void TListViewWindow::Draw(const DRAWITEMSTRUCT& item) const {
  const std::optional<std::size_t> index = RowOf(static_cast<int>(item.itemID));
  if (!index) return;
  const TListViewRow& row = items_.Row(*index);
  HDC dc = item.hDC;
  const RECT& r = item.rcItem;
  const bool selected = (item.itemState & ODS_SELECTED) != 0;
  FillColour(dc, r,
             selected     ? kListSelectedBackground
             : row.Header ? kListHeaderBand
                          : kListBackground);
  const int save = SaveDC(dc);
  SetBkMode(dc, TRANSPARENT);
  if (row.Header) {
    DrawHeader(dc, r, row);
  } else if (!row.Empty) {
    DrawData(dc, r, row);
  }
  // The row line, and the selection's frame over everything.
  FillColour(dc, {r.left, r.bottom - 1, r.right, r.bottom}, kListRowLine);
  if (selected) {
    HBRUSH frame = CreateSolidBrush(GetFocus() == list_ ? kListFocusedFrame : kListUnfocusedFrame);
    FrameRect(dc, &r, frame);
    DeleteObject(frame);
  }
  RestoreDC(dc, save);
}

void TListViewWindow::DrawHeader(HDC dc, const RECT& r, const TListViewRow& row) const {
  const int indent = TListViewItems::Indent(row);
  if (HBITMAP glyph = row.Expanded ? minus_ : plus_) {
    HDC source = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(source, glyph);
    BitBlt(dc, r.left + indent + 1, r.top + 1, kGlyphSize, kGlyphSize, source, 0, 0, SRCCOPY);
    SelectObject(source, old);
    DeleteDC(source);
  }
  RECT text{r.left + indent + kHeaderTextIndent, r.top, r.right - kRightMargin, r.bottom};
  SetTextColor(dc, HeaderTextColour(row.Kind));
  const std::string& caption = row.Texts.empty() ? std::string() : row.Texts[0];
  DrawTextA(dc, caption.c_str(), -1, &text, kCellFormat);
}

void TListViewWindow::DrawData(HDC dc, const RECT& r, const TListViewRow& row) const {
  if (row.Icon >= 0 && images_) {
    ImageList_Draw(images_, row.Icon, dc, r.left + TListViewItems::Indent(row) + kIconLeft,
                   r.top + (r.bottom - r.top - kIconSize) / 2, ILD_TRANSPARENT);
  }
  SetTextColor(dc, RGB(0, 0, 0));
  int left = r.left;
  for (std::size_t column = 0; column < rightAligned_.size(); ++column) {
    const int width = static_cast<int>(SendMessageA(list_, LVM_GETCOLUMNWIDTH, column, 0));
    const int indent = column == 0 ? kFirstColumnTextIndent : kOtherColumnTextIndent;
    RECT cell{left + indent, r.top, left + width - (rightAligned_[column] ? kRightMargin : 0),
              r.bottom};
    if (column < row.Texts.size() && cell.right > cell.left) {
      DrawTextA(dc, row.Texts[column].c_str(), -1, &cell,
                kCellFormat | (rightAligned_[column] ? DT_RIGHT : DT_LEFT));
    }
    left += width;
  }
}
