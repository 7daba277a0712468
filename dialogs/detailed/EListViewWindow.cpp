/*
 * Shows a TListViewItems in an owner-drawn list view that is told only how many rows are visible.
 * visible_ maps each list item to its row and is rebuilt by Fill after every fold; DisplayInfo
 * answers the control's text and image requests from it, and Draw paints each row itself. A click
 * on a header's glyph, or activating a header, folds or unfolds it, while activating a data row
 * hands its index back to the caller. The constructor sets up font, colours, icons, glyphs and
 * columns, then calls Fill; the destructor removes the subclass and frees the images.
 */
#include "dialogs/detailed/EListViewWindow.h"

#include "dialogs/EDialogFrame.h"
#include "dialogs/detailed/EDetailedResources.h"

namespace {

// Pixels of this colour turn transparent when ImageList_AddMasked adds a bitmap.
constexpr COLORREF kIconMask = RGB(255, 0, 255);  // the icons' transparent colour
constexpr int kIconSize = 16;
// One line, vertically centred, cut with an ellipsis, with '&' drawn as itself.
constexpr UINT kCellFormat = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX;
constexpr int kRightMargin = 6;

// Null when the resource is missing; the caller owns the bitmap.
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

// Enter in the list activates the focused row (instead of pressing the
// dialog's default button): the list tells its parent as a double click
// does, with the row's item.
LRESULT CALLBACK ListSubclass(HWND window, UINT message, WPARAM w, LPARAM l, UINT_PTR, DWORD_PTR) {
  if (message == WM_GETDLGCODE) {
    const auto* key = reinterpret_cast<const MSG*>(l);
    LRESULT code = DefSubclassProc(window, message, w, l);
    // Only Enter key-downs are claimed, so the dialog manager hands them to the list; other keys
    // keep the default code.
    if (key && key->message == WM_KEYDOWN && key->wParam == VK_RETURN) code |= DLGC_WANTMESSAGE;
    return code;
  }
  if (message == WM_KEYDOWN && w == VK_RETURN) {
    NMITEMACTIVATE activate{};
    activate.hdr.hwndFrom = window;
    activate.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(window));
    activate.hdr.code = LVN_ITEMACTIVATE;
    // The focused item, or -1 when none has focus, which RowOf later rejects.
    activate.iItem = static_cast<int>(SendMessageA(window, LVM_GETNEXTITEM, -1, LVNI_FOCUSED));
    SendMessageA(GetParent(window), WM_NOTIFY, activate.hdr.idFrom,
                 reinterpret_cast<LPARAM>(&activate));
    return 0;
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
  // The load order gives the image list's indices, matching riDll 0, riBpl 1, riVcl 2, riPas 3;
  // each bitmap is deleted once the image list has taken its copy.
  for (const char* name : {EL_DLL_NAME, EL_BPL_NAME, EL_VCL_NAME, EL_PAS_NAME}) {
    if (HBITMAP icon = Picture(name)) {
      ImageList_AddMasked(images_, icon, kIconMask);
      DeleteObject(icon);
    }
  }
  SendMessageA(list_, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(images_));
  // A glyph that fails to load stays null, and DrawHeader then draws no glyph.
  plus_ = Picture(EL_PLUS_NAME);
  minus_ = Picture(EL_MINUS_NAME);
  for (std::size_t i = 0; i < columns.size(); ++i) {
    LVCOLUMNA column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT | LVCF_SUBITEM;
    column.fmt = columns[i].RightAligned ? LVCFMT_RIGHT : LVCFMT_LEFT;
    // A column without a stored width gets 100 pixels.
    column.cx = i < widths.size() ? widths[i] : 100;
    column.pszText = const_cast<char*>(columns[i].Caption.c_str());
    column.iSubItem = static_cast<int>(i);
    SendMessageA(list_, LVM_INSERTCOLUMNA, i, reinterpret_cast<LPARAM>(&column));
    // rightAligned_ also sets the column count that ColumnWidths and DrawData walk.
    rightAligned_.push_back(columns[i].RightAligned);
  }
  SetWindowSubclass(list_, &ListSubclass, kSubclassId, 0);
  Fill();
}

TListViewWindow::~TListViewWindow() {
  // The control may already be gone when the dialog closes; only a live one has its subclass and
  // image list detached before the image list is destroyed.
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
    // The current widths as the user left them, in column order, for saving.
    widths.push_back(static_cast<int>(SendMessageA(list_, LVM_GETCOLUMNWIDTH, i, 0)));
  }
  return widths;
}

void TListViewWindow::Fill() {
  visible_ = items_.VisibleRows();
  // LVSICF_NOSCROLL keeps the scroll position while the count changes.
  SendMessageA(list_, LVM_SETITEMCOUNT, visible_.size(), LVSICF_NOSCROLL);
  InvalidateRect(list_, nullptr, TRUE);
}

std::optional<std::size_t> TListViewWindow::RowOf(int item) const {
  // With visible_ {0, 1, 5}, item 2 gives row 5; a negative item or one past the end gives
  // nothing.
  if (item < 0 || static_cast<std::size_t>(item) >= visible_.size()) return std::nullopt;
  return visible_[static_cast<std::size_t>(item)];
}

void TListViewWindow::DisplayInfo(NMHDR& header) const {
  const bool wide = header.code == LVN_GETDISPINFOW;
  // The two forms share their layout up to the text's pointer.
  LVITEMA& item = reinterpret_cast<NMLVDISPINFOA&>(header).item;
  const std::optional<std::size_t> row = RowOf(item.iItem);
  if (!row) return;
  const TListViewRow& data = items_.Row(*row);
  // lParam carries the row index, and only the first column shows the icon.
  if (item.mask & LVIF_PARAM) item.lParam = static_cast<LPARAM>(*row);
  if (item.mask & LVIF_IMAGE) item.iImage = item.iSubItem == 0 ? data.Icon : -1;
  if (!(item.mask & LVIF_TEXT) || !item.pszText || item.cchTextMax <= 0) return;
  const auto column = static_cast<std::size_t>(item.iSubItem);
  const std::string& text = column < data.Texts.size() ? data.Texts[column] : std::string();
  if (wide) {
    auto* out = reinterpret_cast<LPWSTR>(item.pszText);
    // Converts from the ANSI code page into at most cchTextMax - 1 wide characters and ends the
    // text after what was converted.
    const int length = MultiByteToWideChar(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()),
                                           out, item.cchTextMax - 1);
    out[length] = L'\0';
  } else {
    // Copies at most cchTextMax - 1 characters and always terminates the text.
    lstrcpynA(item.pszText, text.c_str(), item.cchTextMax);
  }
}

void TListViewWindow::Toggle(int item) {
  const std::optional<std::size_t> row = RowOf(item);
  if (!row || !items_.Toggle(*row)) return;
  // The block's rows leave or come back right after the header, which stays
  // where it was and keeps the selection.
  Fill();
  LVITEMA state{};
  state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  state.state = LVIS_SELECTED | LVIS_FOCUSED;
  // The header keeps its item index because folding changes only rows after it, so the same index
  // is selected and focused again.
  SendMessageA(list_, LVM_SETITEMSTATE, item, reinterpret_cast<LPARAM>(&state));
}

void TListViewWindow::Click(int item, POINT point) {
  const std::optional<std::size_t> row = RowOf(item);
  if (!row) return;
  RECT bounds{};
  // LVIR_BOUNDS in left asks for the whole item's rectangle; the point is then made relative to
  // its top left corner.
  bounds.left = LVIR_BOUNDS;
  if (!SendMessageA(list_, LVM_GETITEMRECT, item, reinterpret_cast<LPARAM>(&bounds))) return;
  if (TListViewItems::HitsGlyph(items_.Row(*row), point.x - bounds.left, point.y - bounds.top)) {
    Toggle(item);
  }
}

std::optional<std::size_t> TListViewWindow::Activate(int item) {
  const std::optional<std::size_t> row = RowOf(item);
  if (!row) return std::nullopt;
  // A header is folded or unfolded instead of activated, and the caller gets nothing.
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
  // The row is drawn in memory and put on the screen at once.
  const RECT& target = item.rcItem;
  const int width = target.right - target.left;
  const int height = target.bottom - target.top;
  if (width <= 0 || height <= 0) return;
  HDC dc = CreateCompatibleDC(item.hDC);
  HBITMAP picture = CreateCompatibleBitmap(item.hDC, width, height);
  HGDIOBJ oldPicture = SelectObject(dc, picture);
  // The list's own font, so the text matches the control's.
  HGDIOBJ oldFont =
      SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(list_, WM_GETFONT, 0, 0)));
  const RECT r{0, 0, width, height};
  const bool selected = (item.itemState & ODS_SELECTED) != 0;
  // Selection wins over the header band, which wins over the plain background.
  FillColour(dc, r,
             selected     ? kListSelectedBackground
             : row.Header ? kListHeaderBand
                          : kListBackground);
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
  // The row is copied out, then the memory context's objects are restored before they are freed.
  BitBlt(item.hDC, target.left, target.top, width, height, dc, 0, 0, SRCCOPY);
  SelectObject(dc, oldFont);
  SelectObject(dc, oldPicture);
  DeleteObject(picture);
  DeleteDC(dc);
}

void TListViewWindow::DrawHeader(HDC dc, const RECT& r, const TListViewRow& row) const {
  const int indent = TListViewItems::Indent(row);
  // Minus for an expanded block, plus for a folded one, 13 pixels square at indent + 1, so it
  // covers HitsGlyph's hit square.
  if (HBITMAP glyph = row.Expanded ? minus_ : plus_) {
    HDC source = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(source, glyph);
    BitBlt(dc, r.left + indent + 1, r.top + 1, kGlyphSize, kGlyphSize, source, 0, 0, SRCCOPY);
    SelectObject(source, old);
    DeleteDC(source);
  }
  // The caption spans the whole row from indent + 15, ignoring column borders.
  RECT text{r.left + indent + kHeaderTextIndent, r.top, r.right - kRightMargin, r.bottom};
  SetTextColor(dc, HeaderTextColour(row.Kind));
  const std::string& caption = row.Texts.empty() ? std::string() : row.Texts[0];
  DrawTextA(dc, caption.c_str(), -1, &text, kCellFormat);
}

void TListViewWindow::DrawData(HDC dc, const RECT& r, const TListViewRow& row) const {
  if (row.Icon >= 0 && images_) {
    // The icon is centred vertically: in a 20-pixel row its top sits 2 pixels down.
    ImageList_Draw(images_, row.Icon, dc, r.left + TListViewItems::Indent(row) + kIconLeft,
                   r.top + (r.bottom - r.top - kIconSize) / 2, ILD_TRANSPARENT);
  }
  SetTextColor(dc, RGB(0, 0, 0));
  int left = r.left;
  for (std::size_t column = 0; column < rightAligned_.size(); ++column) {
    // Widths are read from the control at draw time, so the cells follow a resize.
    const int width = static_cast<int>(SendMessageA(list_, LVM_GETCOLUMNWIDTH, column, 0));
    // The first column's text starts 20 pixels in, clearing the icon; right-aligned cells keep 6
    // pixels from their right border.
    const int indent = column == 0 ? kFirstColumnTextIndent : kOtherColumnTextIndent;
    RECT cell{left + indent, r.top, left + width - (rightAligned_[column] ? kRightMargin : 0),
              r.bottom};
    // A cell with no text or no room is skipped, but its width still advances left.
    if (column < row.Texts.size() && cell.right > cell.left) {
      DrawTextA(dc, row.Texts[column].c_str(), -1, &cell,
                kCellFormat | (rightAligned_[column] ? DT_RIGHT : DT_LEFT));
    }
    left += width;
  }
}
