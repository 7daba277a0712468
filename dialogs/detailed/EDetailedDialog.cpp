/*
 * Runs the detailed exception dialog as a modal window that TDetailedWindow drives. Message routes
 * the dialog's messages to Open, Command, Notify, Resized, Moved and Paint. Open decides what is
 * offered, sets texts and boxes, measures once and inserts the tabs. ApplyMode then switches
 * between the collapsed window, whose message label is sized to the text, and the resizable
 * expanded window at its stored placement. LayOut places the controls on every change. End
 * collects the choices, writes the flags and placement back and marks the run over, and
 * ShowDetailedDialog reports from the ended window whether the terminate button closed it.
 */
#include "dialogs/detailed/EDetailedDialog.h"

#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dialogs/EDialogFrame.h"
#include "dialogs/EDialogResources.h"
#include "dialogs/detailed/EDetailedLayout.h"
#include "dialogs/detailed/EDetailedResources.h"
#include "dialogs/detailed/EDetailedSettings.h"
#include "options/ECoreOptionFlags.h"
#include "options/ECoreOptions.h"
#include "platform/runtime/LineBreaks.h"
#include "platform/runtime/TextTrim.h"

namespace {

// The details button reads "<details> >>" collapsed and "<< <details>" expanded.
constexpr char kCollapsedMark[] = " >>";
constexpr char kExpandedMark[] = "<< ";
// Measuring each button text with one extra letter gives the buttons a margin beyond their widest
// text.
constexpr char kButtonMeasureExtra[] = "O";  // a button's text is measured with one more letter
// EnterCollapsed measures the send and copy texts joined by this gap as one line, so the collapsed
// window is wide enough for the box row.
constexpr char kBoxesLineGap[] = "    ";     // between the send box's and the copy box's texts
constexpr int kPictureLeft = 8;
constexpr int kPictureTop = 8;
constexpr int kCheckBoxHeight = 16;
constexpr COLORREF kLinkColour = RGB(0, 0, 255);
constexpr COLORREF kHotLinkColour = RGB(255, 0, 0);
// Without the own look these controls lose BS_FLAT in SetTexts.
constexpr int kButtons[] = {IDC_DETAILED_TERMINATE, IDC_DETAILED_CUSTOM, IDC_DETAILED_OK,
                            IDC_DETAILED_DETAILS};
constexpr int kCheckBoxes[] = {IDC_DETAILED_SEND, IDC_DETAILED_SCREENSHOT, IDC_DETAILED_COPY};

// Splits the normalised message at each "\r\n", always giving at least one line. "a\r\nb" gives
// {"a", "b"}, a trailing break adds an empty last line, and an empty message gives one empty line.
std::vector<std::string> MessageLines(const std::string& message) {
  const std::string text = NormaliseLineBreaks(message);
  std::vector<std::string> lines;
  std::size_t at = 0;
  for (std::size_t end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2) {
    lines.push_back(text.substr(at, end - at));
  }
  lines.push_back(text.substr(at));
  return lines;
}

// Sets or clears one bit. Flags 0x5 with flag 0x4 and on false give 0x1.
std::uint16_t WithFlag(std::uint16_t flags, std::uint16_t flag, bool on) {
  return static_cast<std::uint16_t>(on ? flags | flag : flags & ~flag);
}

// Holds all the state of one run of the dialog: the references handed in must outlive it, and one
// instance serves exactly one Run.
class TDetailedWindow {
 public:
  TDetailedWindow(const TDetailedContent& content, const TDialogException& exception,
                  IDialogEvents& events, TDialogChoices& choices, const TDialogRect& workArea,
                  bool reopened, bool& shown)
      : content_(content),
        exception_(exception),
        options_(*exception.Options),
        events_(events),
        choices_(choices),
        workArea_(workArea),
        reopened_(reopened),
        frame_(options_, shown) {
    // The page windows reach this dialog only through host_, whose pointers and lambdas capture
    // this, so every page is destroyed (in End and Run) before the window itself.
    host_.Options = &options_;
    host_.Content = &content_;
    host_.Fonts = &fonts_;
    host_.OwnLook = &frame_.OwnLook();
    // Modules are fetched at most once, on first demand by a page, and cached in modules_. Without
    // a Modules source the list is empty.
    host_.ModuleRecords = [this]() -> const std::vector<TModuleRow>& {
      if (!modules_) {
        modules_ = content_.Modules ? content_.Modules->Modules() : std::vector<TModuleRow>{};
      }
      return *modules_;
    };
    host_.ProcessRecords = [this]() -> const std::vector<TDovaroProcessInfo>& {
      if (!processes_) {
        processes_ = content_.Processes ? content_.Processes->Processes()
                                        : std::vector<TDovaroProcessInfo>{};
      }
      return *processes_;
    };
    // Any activity on a page restarts the frame's auto-close countdown.
    host_.Activity = [this] { frame_.RestartAutoClose(); };
    // A page command of IDCANCEL cancels; any other id ends the dialog as if OK were pressed.
    host_.Command = [this](int id) { id == IDCANCEL ? Cancel() : End(); };
  }

  ~TDetailedWindow() {
    if (bitmap_) DeleteObject(bitmap_);
    if (richEdit_) FreeLibrary(richEdit_);
  }

  // The rich-edit library is released only in the destructor, because the controls made from it
  // live until the dialog is gone.
  void Run() {
    // The rich-edit and common controls' classes exist before the templates
    // that name them are made.
    richEdit_ = LoadLibraryA("RICHED20.DLL");
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES | ICC_TAB_CLASSES};
    InitCommonControlsEx(&controls);
    // ended_ is handed in by reference, and End sets it once the run is over.
    RunModalDialog(EL_DIALOG_NAME, *this, ended_);
    // Drops the page here too, in case the dialog closed without End having run.
    page_.reset();
  }
  TDialogFrame& Frame() { return frame_; }
  // True only when the terminate button ended the dialog before any cancel did.
  bool Terminate() const { return terminate_ && !cancelled_; }

  // Returning FALSE hands a message on to the default dialog handling; TRUE marks it handled.
  INT_PTR Message(HWND dialog, UINT message, WPARAM w, LPARAM l) {
    switch (message) {
      case WM_INITDIALOG:
        return Open(dialog);
      case WM_COMMAND:
        Command(LOWORD(w), HIWORD(w));
        return TRUE;
      case WM_NOTIFY:
        return Notify(*reinterpret_cast<const NMHDR*>(l));
      case WM_CLOSE:
        Cancel();
        return TRUE;
      case WM_SIZE:
        Resized(w);
        return TRUE;
      case WM_MOVE:
        Moved();
        return FALSE;
      case WM_PAINT:
        Paint();
        return TRUE;
      case WM_MOUSEMOVE:
        // Mouse coordinates are read as signed shorts, so positions left of or above the client
        // area come out negative.
        Hover({static_cast<short>(LOWORD(l)), static_cast<short>(HIWORD(l))});
        return FALSE;
      case WM_MOUSELEAVE:
        // A leave report uses -1, -1 so that Hover sees the mouse off the link and drops the
        // highlight.
        Hover({-1, -1});
        return FALSE;
      case WM_LBUTTONDOWN:
        if (OverLink({static_cast<short>(LOWORD(l)), static_cast<short>(HIWORD(l))})) {
          OpenSupportPage();
        }
        return FALSE;
      case WM_SETCURSOR:
        // The hand cursor is set only over the link in the dialog's own client area.
        // DWLP_MSGRESULT TRUE stops the default handling from putting the arrow back.
        if (reinterpret_cast<HWND>(w) == dialog_ && overLink_) {
          SetCursor(LoadCursor(nullptr, IDC_HAND));
          SetWindowLongPtrA(dialog_, DWLP_MSGRESULT, TRUE);
          return TRUE;
        }
        return FALSE;
      default:
        return FALSE;
    }
  }

 private:
  bool OwnLook() const { return frame_.OwnLook().Enabled(); }
  std::uint16_t Flags() const { return options_.DialogFlags(); }
  HWND Control(int id) const { return GetDlgItem(dialog_, id); }
  bool Checked(int id) const { return IsDlgButtonChecked(dialog_, id) == BST_CHECKED; }

  // The order matters. offer_ must be known before BottomExtraHeight, the fonts must be set before
  // the widths are measured, and the tabs and page must exist before ApplyMode shows or hides
  // them.
  BOOL Open(HWND dialog) {
    dialog_ = dialog;
    frame_.Prepare(dialog, false, false);
    offer_.Sending = SendingOffered(options_, exception_.Duplicate);
    // A screenshot is offered only when sending is offered, the send flags include the screenshot
    // image and DlgOfferScreenshot is set.
    offer_.Screenshot = offer_.Sending && (options_.SendFlags() & SendScreenshotImage) &&
                        (Flags() & DlgOfferScreenshot);
    offer_.Copy = Flags() & DlgOfferClipboardCopy;
    offer_.SupportLink = !TrimBlanks(options_.SupportPageAddress()).empty();
    extra_ = BottomExtraHeight(offer_);
    // A reopened run, from the classic dialog's details link, always opens expanded.
    detailed_ = (Flags() & DlgOpenDetailed) || reopened_;
    bitmap_ = static_cast<HBITMAP>(
        LoadImageA(DialogResourceModule(), EL_ERROR_NAME, IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR));
    SetTexts();
    SetBoxes();
    // The texts do not change while the dialog is open: measured once.
    buttonWidth_ = ButtonWidth();
    const std::string link = options_.Text(TTextId::SupportPageLink);
    linkWidth_ = TextWidth(dialog_, fonts_.Underlined, link.c_str());
    linkHeight_ = LineHeight(dialog_, fonts_.Underlined);
    InsertTabs();
    ApplyMode();
    frame_.Show(Control(IDC_DETAILED_OK));
    if (page_) page_->ToStart();
    // FALSE because frame_.Show has already put the focus on OK.
    return FALSE;  // the focus is set
  }

  void SetText(int id, const std::string& text, HFONT font) {
    SendMessageA(Control(id), WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    SetWindowTextA(Control(id), text.c_str());
  }

  void SetTexts() {
    SetWindowTextA(dialog_, options_.Text(TTextId::DialogCaption).c_str());
    SetText(IDC_DETAILED_OK, options_.Text(TTextId::OkButton), fonts_.Message);
    // TerminateAction 1 labels the button terminate; any other value labels it restart.
    SetText(IDC_DETAILED_TERMINATE,
            options_.Text(options_.TerminateAction() == 1 ? TTextId::TerminateButton
                                                          : TTextId::RestartButton),
            fonts_.Message);
    SetText(IDC_DETAILED_CUSTOM, options_.Text(TTextId::HelpButton), fonts_.Message);
    SetText(IDC_DETAILED_SEND, options_.Text(TTextId::SendCheckBox), fonts_.Message);
    SetText(IDC_DETAILED_SCREENSHOT, options_.Text(TTextId::ScreenshotCheckBox), fonts_.Message);
    SetText(IDC_DETAILED_COPY, options_.Text(TTextId::ClipboardCheckBox), fonts_.Message);
    SendMessageA(Control(IDC_DETAILED_MESSAGE), WM_SETFONT,
                 reinterpret_cast<WPARAM>(fonts_.Message), FALSE);
    SendMessageA(Control(IDC_DETAILED_DETAILS), WM_SETFONT,
                 reinterpret_cast<WPARAM>(fonts_.Message), FALSE);
    SendMessageA(Control(IDC_DETAILED_TABS), WM_SETFONT, reinterpret_cast<WPARAM>(fonts_.Message),
                 FALSE);
    if (!OwnLook()) {
      // The flat look belongs to the own look.
      for (int id : kButtons) RemoveStyle(id, BS_FLAT);
      for (int id : kCheckBoxes) RemoveStyle(id, BS_FLAT);
    }
    ShowWindow(Control(IDC_DETAILED_SEPARATOR), SW_HIDE);
  }

  void RemoveStyle(int id, LONG style) {
    HWND control = Control(id);
    SetWindowLongA(control, GWL_STYLE, GetWindowLongA(control, GWL_STYLE) & ~style);
  }

  // The send box starts checked only when sending is offered and DlgSendChecked is set. The
  // screenshot box is enabled only while send is checked, and copy always starts unchecked.
  void SetBoxes() {
    CheckDlgButton(dialog_, IDC_DETAILED_SEND,
                   offer_.Sending && (Flags() & DlgSendChecked) ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dialog_, IDC_DETAILED_SCREENSHOT,
                   (Flags() & DlgScreenshotChecked) ? BST_CHECKED : BST_UNCHECKED);
    EnableWindow(Control(IDC_DETAILED_SCREENSHOT), Checked(IDC_DETAILED_SEND));
    CheckDlgButton(dialog_, IDC_DETAILED_COPY, BST_UNCHECKED);
  }

  void InsertTabs() {
    tabs_.ModulesAndProcesses = options_.LogFlags() & LogModulesAndProcesses;
    tabs_.AssemblerAndCpu = options_.LogFlags() & LogAssemblerAndCpu;
    HWND tabs = Control(IDC_DETAILED_TABS);
    int index = 0;
    for (TDetailedPage page : TabPages(tabs_)) {
      // The page tab texts are two text ids apart, so page 2 takes GeneralTab + 4. Pages are added
      // in TabPages order, which depends on the log flags.
      const std::string text = options_.Text(TTextId::GeneralTab + 2 * page);
      TCITEMA item{};
      item.mask = TCIF_TEXT;
      item.pszText = const_cast<char*>(text.c_str());
      SendMessageA(tabs, TCM_INSERTITEMA, index++, reinterpret_cast<LPARAM>(&item));
    }
    SelectPage(FirstPage(options_.FirstTab(), tabs_));
  }

  // Only the selected page exists: the old one is destroyed before the new one is made, and the
  // new page is shown only when the dialog is expanded.
  void SelectPage(TDetailedPage page) {
    page_.reset();  // only the selected page exists
    HWND tabs = Control(IDC_DETAILED_TABS);
    SendMessageA(tabs, TCM_SETCURSEL, TabOfPage(page, tabs_), 0);
    page_ = std::make_unique<TDetailedPageWindow>(dialog_, tabs, page, host_);
    page_->Show(detailed_);
  }

  // Expanded, the window can be resized and maximised, and gets a system menu without the own
  // look. Collapsed, it loses all three. SWP_FRAMECHANGED makes the new style take effect on the
  // frame.
  void ApplyMode() {
    // The collapsed window is never maximised or minimised.
    if (!detailed_ && (IsZoomed(dialog_) || IsIconic(dialog_))) ShowWindow(dialog_, SW_RESTORE);
    LONG style = GetWindowLongA(dialog_, GWL_STYLE);
    if (detailed_) {
      style |= WS_THICKFRAME | WS_MAXIMIZEBOX;
      if (!OwnLook()) style |= WS_SYSMENU;
    } else {
      style &= ~(WS_THICKFRAME | WS_MAXIMIZEBOX | WS_SYSMENU);
    }
    SetWindowLongA(dialog_, GWL_STYLE, style);
    SetWindowPos(dialog_, nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    const std::string details = options_.Text(TTextId::DetailsButton);
    SetWindowTextA(Control(IDC_DETAILED_DETAILS),
                   (detailed_ ? kExpandedMark + details : details + kCollapsedMark).c_str());
    if (detailed_) {
      EnterDetailed();
    } else {
      EnterCollapsed();
    }
    LayOut();
    RedrawWindow(dialog_, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
  }

  // The stored placement keeps the height without the bottom extra (see Resized), so extra_ is
  // added back. A missing Left or Top is centred in the work area, and a placement that falls
  // outside the work area is replaced by the default size centred.
  void EnterDetailed() {
    SetWindowTextA(Control(IDC_DETAILED_MESSAGE), options_.Text(TTextId::ErrorIntro).c_str());
    placement_ = ReadPlacement();
    const TDetailedPlacement defaults;
    const TDialogRect centred = CentredIn(workArea_, placement_.Width, placement_.Height + extra_);
    TDialogRect at{placement_.Left.value_or(centred.Left), placement_.Top.value_or(centred.Top), 0,
                   0};
    at.Right = at.Left + placement_.Width;
    at.Bottom = at.Top + placement_.Height + extra_;
    if (!InsideWorkArea(at, workArea_)) {
      at = CentredIn(workArea_, defaults.Width, defaults.Height + extra_);
    }
    // SetWindowPos sends WM_SIZE, and Resized then records wsNormal and the new size. The stored
    // state is therefore kept aside, reapplied through ShowWindow and written back.
    const int state = placement_.State;
    SetWindowPos(dialog_, nullptr, at.Left, at.Top, at.Width(), at.Height(),
                 SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(Control(IDC_DETAILED_TABS), SW_SHOWNA);
    if (page_) page_->Show(true);
    if (state == wsMaximised) ShowWindow(dialog_, SW_SHOWMAXIMIZED);
    if (state == wsMinimised) ShowWindow(dialog_, SW_SHOWMINIMIZED);
    placement_.State = state;
  }

  // The collapsed size comes from the width of every message line plus the box row, the line
  // height, the fixed frame, the caption and the bottom extra. CollapsedSize also returns the
  // label rectangle that LayOut uses for the message.
  void EnterCollapsed() {
    ShowWindow(Control(IDC_DETAILED_TABS), SW_HIDE);
    if (page_) page_->Show(false);
    SetWindowTextA(Control(IDC_DETAILED_MESSAGE), NormaliseLineBreaks(exception_.Message).c_str());
    TCollapsedInput in;
    for (const std::string& line : MessageLines(exception_.Message)) {
      in.LineWidths.push_back(TextWidth(dialog_, fonts_.Message, line.c_str()));
    }
    const std::string boxes = options_.Text(TTextId::SendCheckBox) + kBoxesLineGap +
                              options_.Text(TTextId::ClipboardCheckBox);
    in.LineWidths.push_back(TextWidth(dialog_, fonts_.Message, boxes.c_str()));
    in.LineHeight = LineHeight(dialog_, fonts_.Message);
    in.FrameWidth = GetSystemMetrics(SM_CXFIXEDFRAME);
    in.FrameHeight = GetSystemMetrics(SM_CYFIXEDFRAME);
    in.CaptionHeight = frame_.CaptionHeight();
    in.ExtraHeight = extra_;
    const TCollapsedSize size = CollapsedSize(in);
    collapsedLabel_ = size.Label;
    CenterInWorkArea(dialog_, workArea_, size.WindowWidth, size.WindowHeight);
  }

  // One width serves all the buttons and is derived from the texts of all five, whichever of them
  // are shown.
  int ButtonWidth() const {
    std::vector<int> widths;
    for (TTextId id : {TTextId::OkButton, TTextId::TerminateButton, TTextId::RestartButton,
                       TTextId::DetailsButton, TTextId::HelpButton}) {
      const std::string text = options_.Text(id) + kButtonMeasureExtra;
      widths.push_back(TextWidth(dialog_, fonts_.Message, text.c_str()));
    }
    return DetailedButtonWidth(widths);
  }

  void LayOut() {
    RECT client{};
    GetClientRect(dialog_, &client);
    // A minimised window has an empty client area; the controls keep their places until it is
    // restored.
    if (client.right <= 0 || client.bottom <= 0) return;  // minimised
    TDetailedLayoutInput in;
    in.ClientWidth = client.right;
    in.ClientHeight = client.bottom;
    in.ExtraHeight = extra_;
    in.ButtonWidth = buttonWidth_;
    // The terminate button appears only when TerminateAction is nonzero and more exceptions were
    // handled than TerminateButtonAfter. With TerminateButtonAfter 2, the third exception
    // (HandledCount 3) shows it.
    in.ShowTerminate = options_.TerminateAction() != 0 &&
                       exception_.HandledCount > options_.TerminateButtonAfter();
    in.ShowCustom = Flags() & DlgShowHelpButton;
    // The details button is hidden on a reopened run, which cannot collapse back.
    in.ShowDetails = (Flags() & DlgShowDetailsButton) && !reopened_;
    in.Detailed = detailed_;
    in.Offer = offer_;
    in.CheckBoxHeight = kCheckBoxHeight;
    in.LinkWidth = linkWidth_;
    in.LinkHeight = linkHeight_;
    TDetailedLayout layout = LayOutDetailedDialog(in);
    if (!detailed_) layout.Controls[IDC_DETAILED_MESSAGE] = collapsedLabel_;
    for (int id : {IDC_DETAILED_TERMINATE, IDC_DETAILED_CUSTOM, IDC_DETAILED_OK,
                   IDC_DETAILED_DETAILS, IDC_DETAILED_SEND, IDC_DETAILED_SCREENSHOT,
                   IDC_DETAILED_COPY, IDC_DETAILED_TABS, IDC_DETAILED_MESSAGE}) {
      HWND control = Control(id);
      const auto at = layout.Controls.find(id);
      // Any control the layout leaves out is hidden.
      if (at == layout.Controls.end()) {
        ShowWindow(control, SW_HIDE);
        continue;
      }
      const TDialogRect& r = at->second;
      SetWindowPos(control, nullptr, r.Left, r.Top, r.Width(), r.Height(),
                   SWP_NOZORDER | SWP_NOACTIVATE);
      ShowWindow(control, SW_SHOWNA);
    }
    // The old link area is invalidated before link_ moves and the new one after, so both get
    // repainted.
    InvalidateRect(dialog_, &link_, TRUE);
    link_ = {layout.Link.Left, layout.Link.Top, layout.Link.Right, layout.Link.Bottom};
    InvalidateRect(dialog_, &link_, TRUE);
    if (page_) page_->Place();
  }

  // Only the expanded window records its state. A restored size is stored without the bottom
  // extra, matching EnterDetailed.
  void Resized(WPARAM kind) {
    if (detailed_) {
      if (kind == SIZE_MAXIMIZED) {
        placement_.State = wsMaximised;
      } else if (kind == SIZE_MINIMIZED) {
        placement_.State = wsMinimised;
      } else if (kind == SIZE_RESTORED) {
        placement_.State = wsNormal;
        RECT r{};
        GetWindowRect(dialog_, &r);
        placement_.Width = r.right - r.left;
        placement_.Height = r.bottom - r.top - extra_;
      }
    }
    LayOut();
  }

  void Moved() {
    // The position is recorded only for the expanded window in its normal state, so a maximised or
    // minimised position never becomes the stored placement.
    if (!detailed_ || IsZoomed(dialog_) || IsIconic(dialog_)) return;
    RECT r{};
    GetWindowRect(dialog_, &r);
    placement_.Left = r.left;
    placement_.Top = r.top;
  }

  void Paint() {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(dialog_, &paint);
    // The error picture is drawn at its own size from 8, 8; a failed load leaves it out.
    if (bitmap_) {
      BITMAP facts{};
      GetObjectA(bitmap_, sizeof facts, &facts);
      HDC source = CreateCompatibleDC(dc);
      HGDIOBJ old = SelectObject(source, bitmap_);
      BitBlt(dc, kPictureLeft, kPictureTop, facts.bmWidth, facts.bmHeight, source, 0, 0, SRCCOPY);
      SelectObject(source, old);
      DeleteDC(source);
    }
    if (offer_.SupportLink) {
      const std::string link = options_.Text(TTextId::SupportPageLink);
      HGDIOBJ old = SelectObject(dc, fonts_.Underlined);
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, overLink_ ? kHotLinkColour : kLinkColour);
      RECT r = link_;
      // The link text is right-aligned in link_ and drawn red while the mouse is over it.
      DrawTextA(dc, link.c_str(), -1, &r, DT_SINGLELINE | DT_NOPREFIX | DT_RIGHT);
      SelectObject(dc, old);
    }
    EndPaint(dialog_, &paint);
  }

  bool OverLink(POINT point) const {
    return offer_.SupportLink && PtInRect(&link_, point) != FALSE;
  }

  void Hover(POINT point) {
    const bool over = OverLink(point);
    // The link is repainted only when the hover state changes.
    if (over == overLink_) return;
    overLink_ = over;
    if (over) {
      // The mouse may leave the window straight from the link: told then.
      TRACKMOUSEEVENT leave{sizeof leave, TME_LEAVE, dialog_, 0};
      TrackMouseEvent(&leave);
    }
    InvalidateRect(dialog_, &link_, TRUE);
  }

  void OpenSupportPage() {
    // Dropping topmost lets the opened page come in front of the dialog.
    frame_.DropTopMost();
    const std::string address(TrimBlanks(options_.SupportPageAddress()));
    ShellExecuteA(dialog_, "open", address.c_str(), nullptr, nullptr, SW_SHOWMAXIMIZED);
  }

  INT_PTR Notify(const NMHDR& header) {
    if (header.idFrom == IDC_DETAILED_TABS && header.code == TCN_SELCHANGE) {
      const int tab = static_cast<int>(SendMessageA(header.hwndFrom, TCM_GETCURSEL, 0, 0));
      SelectPage(PageOfTab(tab, tabs_));
    }
    return FALSE;
  }

  void Command(int id, int code) {
    switch (id) {
      // IDOK also arrives from the Enter key. Buttons act only on BN_CLICKED.
      case IDOK:
      case IDC_DETAILED_OK:
        if (code == BN_CLICKED) End();
        return;
      case IDCANCEL:
        return Cancel();
      case IDC_DETAILED_TERMINATE:
        if (code != BN_CLICKED) return;
        terminate_ = true;
        return End();
      case IDC_DETAILED_DETAILS:
        if (code == BN_CLICKED) SwitchMode();
        return;
      case IDC_DETAILED_CUSTOM:
        // The custom button ends the dialog only when the event handler says so.
        if (code == BN_CLICKED && events_.CustomButtonClick()) End();
        return;
      case IDC_DETAILED_SEND:
        if (code == BN_CLICKED) {
          EnableWindow(Control(IDC_DETAILED_SCREENSHOT), Checked(IDC_DETAILED_SEND));
        }
        return;
      default:
        return;
    }
  }

  // Leaving the expanded mode stores its placement before the switch.
  void SwitchMode() {
    if (detailed_) WritePlacement(placement_);
    detailed_ = !detailed_;
    ApplyMode();
  }

  void Cancel() {
    // Once the dialog has ended, a later close or Escape changes nothing.
    if (ended_) return;
    cancelled_ = true;
    End();
  }

  // What closing the dialog leaves: the choices, the flags the next dialog
  // starts from, the settings of the detailed window and of the page.
  void End() {
    if (ended_) return;
    const bool send = Checked(IDC_DETAILED_SEND);
    const bool screenshot = Checked(IDC_DETAILED_SCREENSHOT);
    const bool copy = Checked(IDC_DETAILED_COPY);
    // Send is chosen only if it was offered, its box is checked and the dialog was not cancelled.
    // A cancel also clears copy and sets Cancelled.
    choices_.SendChosen = offer_.Sending && send && !cancelled_;
    if (offer_.Screenshot) choices_.ScreenshotChosen = screenshot;
    if (offer_.Copy) choices_.ClipboardCopy = copy && !cancelled_;
    if (cancelled_) {
      choices_.ClipboardCopy = false;
      choices_.Cancelled = true;
    }
    // The send and screenshot states become the next dialog's defaults, but only for the boxes
    // that were offered, and the options are written only on a change. For example, with
    // DlgSendChecked set and send unchecked, the flag is cleared.
    std::uint16_t flags = Flags();
    if (offer_.Sending) flags = WithFlag(flags, DlgSendChecked, send);
    if (offer_.Screenshot) flags = WithFlag(flags, DlgScreenshotChecked, screenshot);
    if (flags != Flags()) options_.SetDialogFlags(flags);
    frame_.StopAutoClose();
    frame_.StopKeepInFront();
    if (detailed_) WritePlacement(placement_);
    page_.reset();
    // Set last, so that a repeated End or Cancel is a no-op and the modal loop can finish.
    ended_ = true;
  }

  const TDetailedContent& content_;
  const TDialogException& exception_;
  // Not const: End writes the dialog flags back.
  TDovaroModuleOptions& options_;
  IDialogEvents& events_;
  TDialogChoices& choices_;
  const TDialogRect& workArea_;
  const bool reopened_;
  TDialogFrame frame_;
  TDialogFonts fonts_;
  TPageHost host_;
  HWND dialog_ = nullptr;
  HMODULE richEdit_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  TBottomOffer offer_;
  int extra_ = 0;
  int buttonWidth_ = 0;
  int linkWidth_ = 0;
  int linkHeight_ = 0;
  TTabSet tabs_;
  bool detailed_ = false;
  // Expanded size, position and state, read in EnterDetailed, kept up to date by Resized and
  // Moved, and written on switching or ending.
  TDetailedPlacement placement_;
  TDialogRect collapsedLabel_;
  RECT link_{};
  bool overLink_ = false;
  std::unique_ptr<TDetailedPageWindow> page_;
  // Filled on first demand by the host_ lambdas.
  std::optional<std::vector<TModuleRow>> modules_;
  std::optional<std::vector<TDovaroProcessInfo>> processes_;
  bool terminate_ = false;
  bool cancelled_ = false;
  bool ended_ = false;
};

}  // namespace

void ShowDetailedDialog(const TDetailedContent& content, const TDialogException& exception,
                        IDialogEvents& events, TDialogChoices& choices, const TDialogRect& workArea,
                        bool reopened, bool& shown, bool& terminate) {
  // Cleared before the frame, which is given the reference, can report that the window appeared.
  shown = false;
  TDetailedWindow dialog(content, exception, events, choices, workArea, reopened, shown);
  dialog.Run();
  terminate = dialog.Terminate();
}
