/*
 * Builds and runs one tab page of the detailed dialog as a child dialog: the constructor picks the
 * template and content kind for the page, creates the window with itself as the creation
 * parameter, captions it, fills the content control with rich text or an owner-drawn list, and
 * places it over the tab control's display area. Procedure routes messages to the object once
 * WM_INITDIALOG has stored the pointer, and the destructor clears that pointer before destroying
 * the window. User actions on the page are reported through the host's Activity callback, Enter
 * and Escape through its Command callback. Activating a call stack row with a line number hands
 * its location to development tools.
 */
#include "dialogs/detailed/EDetailedPages.h"

#include <richedit.h>

#include <algorithm>
#include <string_view>

#include "dialogs/detailed/EDetailedResources.h"
#include "dialogs/detailed/EDetailedRichText.h"
#include "dialogs/detailed/EDetailedSettings.h"
#include "dialogs/detailed/EDevelopmentHandOff.h"
#include "options/ECoreOptions.h"

namespace {

// Raises the rich edit's text limit so a long report section is not cut off at the control's
// default size.
constexpr LPARAM kRichTextLimit = 0x7FFFFFFE;
// Index into a call stack row's texts; Notify hands that text over only when the row has it and it
// is non-empty.
constexpr int kLineColumn = 5;  // the call stack's "Line"

// What each page kind is built from: template name, caption text, the list kind (none for rich
// text pages) and the colouring used for its rich text.
struct TPageKind {
  const char* Template;
  TTextId Label;
  std::optional<TDetailedList> List;
  TRichPage Rich;
};

TPageKind KindOf(TDetailedPage page) {
  switch (page) {
    case pgCallStack:
      return {EL_TAB_CALLSTACK_NAME, TTextId::CallStackTitle, TDetailedList::CallStack,
              TRichPage::General};
    case pgModules:
      return {EL_TAB_MODULESLIST_NAME, TTextId::ModulesTitle, TDetailedList::Modules,
              TRichPage::General};
    case pgProcesses:
      return {EL_TAB_PROCESSESLIST_NAME, TTextId::ProcessesTitle, TDetailedList::Processes,
              TRichPage::General};
    case pgAssembler:
      return {EL_TAB_ASSEMBLER_NAME, TTextId::AssemblerTitle, std::nullopt, TRichPage::Assembler};
    case pgCpu:
      return {EL_TAB_CPU_NAME, TTextId::CpuTitle, std::nullopt, TRichPage::Cpu};
    // pgGeneral and any other value get the general page.
    default:
      return {EL_TAB_GENERAL_NAME, TTextId::GeneralTitle, std::nullopt, TRichPage::General};
  }
}

// Hands the rich text to the control in pieces as it asks for them.
struct TRichTextReader {
  std::string_view Text;
  // EM_STREAMIN callback: each call copies at most `size` bytes and drops them from the view, so
  // once the text is used up it reports 0 bytes, which ends the stream; returning 0 signals no
  // error.
  static DWORD CALLBACK Read(DWORD_PTR cookie, LPBYTE buffer, LONG size, LONG* done) {
    auto& reader = *reinterpret_cast<TRichTextReader*>(cookie);
    const auto count = std::min<std::size_t>(reader.Text.size(), static_cast<std::size_t>(size));
    std::copy_n(reader.Text.data(), count, buffer);
    reader.Text.remove_prefix(count);
    *done = static_cast<LONG>(count);
    return 0;
  }
};

// What a list sends while it paints (asking for its cells, their cache,
// drawing stages): no activity of the user's, so it does not hold off
// auto-close.
bool PaintingNotification(UINT code) {
  // These arrive continuously while a list paints, so counting them as activity would keep
  // postponing auto-close.
  return code == LVN_GETDISPINFOA || code == LVN_GETDISPINFOW || code == LVN_ODCACHEHINT ||
         code == NM_CUSTOMDRAW;
}

// Keeps the z-order and activation unchanged, moving and sizing only.
void Place(HWND control, const TDialogRect& r) {
  SetWindowPos(control, nullptr, r.Left, r.Top, r.Width(), r.Height(),
               SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

TDetailedPageWindow::TDetailedPageWindow(HWND dialog, HWND tabs, TDetailedPage page,
                                         const TPageHost& host)
    : dialog_(dialog), tabs_(tabs), page_(page), host_(host) {
  // list_ is set before the window exists so that the kind is known when FillList and Notify run.
  const TPageKind kind = KindOf(page);
  list_ = kind.List;
  window_ = CreateDialogParamA(DialogResourceModule(), kind.Template, dialog, &Procedure,
                               reinterpret_cast<LPARAM>(this));
  // If creation fails, window_ stays null and Place, Show and ToStart do nothing.
  if (!window_) return;
  HWND label = GetDlgItem(window_, IDC_PAGE_LABEL);
  SendMessageA(label, WM_SETFONT, reinterpret_cast<WPARAM>(host_.Fonts->Bold), FALSE);
  SetWindowTextA(label, host_.Options->Text(kind.Label).c_str());
  HWND content = GetDlgItem(window_, IDC_PAGE_CONTENT);
  if (list_) {
    FillList(content);
  } else {
    FillRichText(content);
  }
  Place();
}

TDetailedPageWindow::~TDetailedPageWindow() {
  // Column widths are saved while the list still exists, before it is released.
  if (listWindow_) WriteColumnWidths(*list_, listWindow_->ColumnWidths());
  listWindow_.reset();
  if (window_ && IsWindow(window_)) {
    // Clearing the stored pointer first makes Procedure return FALSE for the messages that
    // DestroyWindow sends, instead of reaching an object being destroyed; IsWindow skips a page
    // that is already gone.
    SetWindowLongPtrA(window_, DWLP_USER, 0);
    DestroyWindow(window_);
  }
}

void TDetailedPageWindow::FillRichText(HWND content) {
  const TDetailedContent& c = *host_.Content;
  const TPageKind kind = KindOf(page_);
  // The assembler and CPU pages show their own sections; the general page and, via the default,
  // any other rich page show the general text.
  const std::string& section = kind.Rich == TRichPage::Assembler ? c.AssemblerText
                               : kind.Rich == TRichPage::Cpu     ? c.CpuText
                                                                 : c.GeneralText;
  const TDialogFaces faces = UserDialogFaces();
  const std::string rich =
      RichTextOf(section, kind.Rich, static_cast<int>(UserCharset()), faces.Second, faces.BaseSize);
  // The limit must be raised before streaming in, or the excess text would be dropped.
  SendMessageA(content, EM_EXLIMITTEXT, 0, kRichTextLimit);
  SendMessageA(content, EM_SETBKGNDCOLOR, 0, RGB(255, 255, 255));
  SendMessageA(content, EM_SETTARGETDEVICE, 0, 1);  // lines are not wrapped
  // The reader is on this stack frame; EM_STREAMIN calls Read synchronously, so it outlives the
  // stream.
  TRichTextReader reader{rich};
  EDITSTREAM stream{};
  stream.dwCookie = reinterpret_cast<DWORD_PTR>(&reader);
  stream.pfnCallback = &TRichTextReader::Read;
  SendMessageA(content, EM_STREAMIN, SF_RTF, reinterpret_cast<LPARAM>(&stream));
  // Leaves the caret at the start rather than at the end of the streamed text.
  SendMessageA(content, EM_SETSEL, 0, 0);
}

void TDetailedPageWindow::FillList(HWND content) {
  const TDetailedContent& c = *host_.Content;
  const TDovaroModuleOptions& options = *host_.Options;
  TListViewItems rows;
  switch (*list_) {
    case TDetailedList::CallStack:
      // Without the stack or thread facts the call stack list is created empty rather than
      // skipped.
      if (c.Stack && c.Threads) rows = CallStackRows(*c.Stack, options, *c.Threads);
      break;
    case TDetailedList::Modules:
      rows = ModuleRows(host_.ModuleRecords());
      break;
    case TDetailedList::Processes:
      rows = ProcessRows(host_.ProcessRecords());
      break;
  }
  // Widths come from the stored settings for this list kind; the destructor writes them back.
  listWindow_ =
      std::make_unique<TListViewWindow>(content, std::move(rows), ListColumns(*list_, options),
                                        ReadColumnWidths(*list_), host_.Fonts->SecondFixed);
}

void TDetailedPageWindow::Place() {
  if (!window_) return;
  RECT area{};
  GetClientRect(tabs_, &area);
  // FALSE asks the tab control to shrink its client rectangle to the display area under the tab
  // row.
  SendMessageA(tabs_, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
  const TDialogRect display{area.left, area.top, area.right, area.bottom};
  const TDialogRect page = PageRect(display);
  POINT origin{page.Left, page.Top};
  // The page is a child of the dialog, not of the tabs, so the origin is converted from tab to
  // dialog coordinates.
  MapWindowPoints(tabs_, dialog_, &origin, 1);
  // HWND_TOP keeps the page above the tab control it overlaps.
  SetWindowPos(window_, HWND_TOP, origin.x, origin.y, page.Width(), page.Height(), SWP_NOACTIVATE);
  // The label's height follows the bold caption font, so it is measured again on each placement.
  const int lineHeight = LineHeight(window_, host_.Fonts->Bold);
  ::Place(GetDlgItem(window_, IDC_PAGE_LABEL), PageLabelRect(display, lineHeight));
  ::Place(GetDlgItem(window_, IDC_PAGE_CONTENT), PageContentRect(display));
}

void TDetailedPageWindow::Show(bool visible) {
  // SW_SHOWNA shows the page without activating it.
  if (window_) ShowWindow(window_, visible ? SW_SHOWNA : SW_HIDE);
}

void TDetailedPageWindow::ToStart() {
  // Lists have no caret, so only rich text pages are reset.
  if (!window_ || list_) return;
  HWND content = GetDlgItem(window_, IDC_PAGE_CONTENT);
  SendMessageA(content, EM_SETSEL, 0, 0);
  SendMessageA(content, EM_SCROLLCARET, 0, 0);
}

INT_PTR CALLBACK TDetailedPageWindow::Procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_MEASUREITEM) {  // comes while the list is made, before WM_INITDIALOG
    auto& item = *reinterpret_cast<MEASUREITEMSTRUCT*>(l);
    if (item.CtlType != ODT_LISTVIEW) return FALSE;
    MeasureListRow(item);
    return TRUE;
  }
  if (message == WM_INITDIALOG) {
    // lParam is the `this` passed to CreateDialogParamA; returning FALSE leaves focus unset by the
    // dialog manager.
    SetWindowLongPtrA(window, DWLP_USER, l);
    return FALSE;
  }
  auto* self = reinterpret_cast<TDetailedPageWindow*>(GetWindowLongPtrA(window, DWLP_USER));
  // Messages before WM_INITDIALOG or after the destructor cleared the pointer get the default
  // handling.
  return self ? self->Message(message, w, l) : FALSE;
}

INT_PTR TDetailedPageWindow::Message(UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_DRAWITEM: {
      const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(l);
      // TRUE is returned even without a list so the default drawing does not run.
      if (listWindow_ && item.CtlType == ODT_LISTVIEW) listWindow_->Draw(item);
      return TRUE;
    }
    case WM_NOTIFY: {
      auto& header = *reinterpret_cast<NMHDR*>(l);
      if (!PaintingNotification(header.code) && host_.Activity) host_.Activity();
      // Notifications are forwarded even while painting, since Notify answers the display-info
      // requests.
      Notify(header);
      return FALSE;
    }
    case WM_COMMAND:
      // The rich text tells of each repaint (EN_UPDATE): no activity either.
      if (HIWORD(w) != EN_UPDATE && host_.Activity) host_.Activity();
      // Enter and Escape in the child page would otherwise stop here; passing them on lets the
      // dialog act on them.
      if (LOWORD(w) == IDOK || LOWORD(w) == IDCANCEL) host_.Command(LOWORD(w));
      return TRUE;
    case WM_CLOSE:  // the rich text's Escape in dialog mode
      host_.Command(IDCANCEL);
      return TRUE;
    case WM_CTLCOLORDLG:
      // FALSE lets the default colours apply when the custom look is off.
      if (!host_.OwnLook->Enabled()) return FALSE;
      return reinterpret_cast<INT_PTR>(host_.OwnLook->Background());
    case WM_CTLCOLORSTATIC:
      if (!host_.OwnLook->Enabled()) return FALSE;
      return host_.OwnLook->ColourStatic(reinterpret_cast<HDC>(w));
    default:
      return FALSE;
  }
}

void TDetailedPageWindow::Notify(NMHDR& header) {
  // Only the page's own list is handled; other controls' notifications are ignored.
  if (!listWindow_ || header.hwndFrom != listWindow_->Window()) return;
  // The NMITEMACTIVATE view is read only in the NM_CLICK and LVN_ITEMACTIVATE branches.
  const auto& activate = reinterpret_cast<const NMITEMACTIVATE&>(header);
  if (header.code == LVN_GETDISPINFOA || header.code == LVN_GETDISPINFOW) {
    listWindow_->DisplayInfo(header);
  } else if (header.code == NM_CLICK) {
    listWindow_->Click(activate.iItem, activate.ptAction);
  } else if (header.code == LVN_ITEMACTIVATE) {
    const std::optional<std::size_t> row = listWindow_->Activate(activate.iItem);
    // Activate gives no row for rows that have no data, such as the header rows; only call stack
    // rows lead anywhere.
    if (!row || *list_ != TDetailedList::CallStack) return;
    const TListViewRow& data = listWindow_->Items().Row(*row);
    if (data.Texts.size() > kLineColumn && !data.Texts[kLineColumn].empty()) {
      HandOffToDevelopment(data.Location, data.Texts[kLineColumn]);
    }
  }
}
