/*
 * Shows the classic error-report dialog and turns the user's clicks into the caller's choices.
 * RunClassicDialog builds a TClassicDialog on references to the caller's kind, choices and shown
 * flags, runs it modally and then reads back whether the application should terminate. The message
 * handler fills and lays out the controls on WM_INITDIALOG and routes button and link clicks to
 * Finish or Cancel. Finish checks the e-mail, stores the reproduce note into the options, decides
 * terminate_ and sets ended_, the flag RunModalDialog is given. kind_ tells the caller what
 * follows: dkNone after closing, dkDetailed after the details link.
 */
#include "dialogs/EDialogClassic.h"

#include <windows.h>

#include <string>

#include "dialogs/EDialogFrame.h"
#include "dialogs/EDialogResources.h"
#include "options/ECoreOptionFlags.h"
#include "options/ECoreOptions.h"
#include "core/ECoreSystemServices.h"
#include "platform/runtime/LineBreaks.h"
#include "platform/runtime/TextTrim.h"

namespace {

constexpr COLORREF kLinkColour = RGB(0, 0, 255);
// Caps the message area: with a 13-pixel line height it is at most 104 pixels, however tall the
// wrapped text is.
constexpr int kMaximumMessageLines = 8;

std::string Trimmed(const std::string& text) {
  return std::string(TrimBlanks(text));
}

// Moves and sizes a control without changing its z-order or activating it.
void Place(HWND dialog, int id, const TDialogRect& r) {
  SetWindowPos(GetDlgItem(dialog, id), nullptr, r.Left, r.Top, r.Width(), r.Height(),
               SWP_NOZORDER | SWP_NOACTIVATE);
}

// Holds references to the caller's state, so it must not outlive the RunClassicDialog call that
// creates it.
class TClassicDialog {
 public:
  TClassicDialog(int& kind, const TDialogException& exception, IDialogEvents& events,
                 TDialogChoices& choices, const TDialogRect& workArea, bool& shown)
      : kind_(kind),
        exception_(exception),
        options_(*exception.Options),
        events_(events),
        choices_(choices),
        workArea_(workArea),
        frame_(options_, shown) {}

  bool Terminate() const { return terminate_; }

  void Run() { RunModalDialog(EL_MS_DIALOG_NAME, *this, ended_); }
  TDialogFrame& Frame() { return frame_; }

  // TRUE marks a message as handled; FALSE leaves it to default dialog processing.
  INT_PTR Message(HWND dialog, UINT message, WPARAM w, LPARAM l) {
    switch (message) {
      case WM_INITDIALOG:
        return Open(dialog);
      case WM_COMMAND:
        Command(LOWORD(w), HIWORD(w));
        return TRUE;
      case WM_CLOSE:
        // WM_CLOSE comes from the title bar or from Cancel; kind_ is cleared before Finish, which
        // sets it back to dkClassic if it rejects the e-mail.
        kind_ = dkNone;
        Finish();
        return TRUE;
      case WM_PAINT:
        PaintHeader();
        return TRUE;
      case WM_CTLCOLORSTATIC:
        // Only the header static gets the window colour, to match the band PaintHeader fills;
        // other statics keep their defaults.
        if (reinterpret_cast<HWND>(l) == GetDlgItem(dialog, IDC_CLASSIC_HEADER)) {
          SetBkColor(reinterpret_cast<HDC>(w), GetSysColor(COLOR_WINDOW));
          return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_WINDOW));
        }
        return FALSE;
      case WM_DRAWITEM:
        if (w == IDC_CLASSIC_DETAILS) DrawDetailsLine(*reinterpret_cast<DRAWITEMSTRUCT*>(l));
        return TRUE;
      case WM_SETCURSOR:
        if (reinterpret_cast<HWND>(w) == GetDlgItem(dialog, IDC_CLASSIC_DETAILS) && OverLink()) {
          SetCursor(LoadCursor(nullptr, IDC_HAND));
          // DWLP_MSGRESULT TRUE tells Windows the cursor was set, so it is not reset to the arrow.
          SetWindowLongPtrA(dialog, DWLP_MSGRESULT, TRUE);
          return TRUE;
        }
        return FALSE;
      case WM_DESTROY:
        // Frees the bitmap Open loaded.
        if (bitmap_) DeleteObject(bitmap_);
        bitmap_ = nullptr;
        return FALSE;
      default:
        return FALSE;
    }
  }

 private:
  BOOL Open(HWND dialog) {
    dialog_ = dialog;
    frame_.Prepare(dialog, false, true);
    bitmap_ = static_cast<HBITMAP>(
        LoadImageA(DialogResourceModule(), EL_ERROR_NAME, IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR));
    // Computed before the texts because the Don't Send caption, the layout and the default button
    // all depend on it.
    offered_ = SendingOffered(options_, exception_.Duplicate);
    SetWindowTextA(dialog, options_.Text(TTextId::DialogCaption).c_str());
    SetText(IDC_CLASSIC_HEADER, options_.Text(TTextId::ClassicHeader), fonts_.Bold);
    SetText(IDC_CLASSIC_MESSAGE, NormaliseLineBreaks(exception_.Message), fonts_.Message);
    // A TerminateAction of 1 selects the terminate wording; any other value the restart wording.
    SetText(IDC_CLASSIC_TERMINATE,
            options_.Text(options_.TerminateAction() == 1 ? TTextId::TerminateCheckBox
                                                          : TTextId::RestartCheckBox),
            fonts_.Message);
    SetText(IDC_CLASSIC_TELL, options_.Text(TTextId::TellUs), fonts_.Bold);
    SetText(IDC_CLASSIC_REPORT, options_.Text(TTextId::ReportNotice), fonts_.Message);
    SetText(IDC_CLASSIC_DETAILS,
            options_.Text(TTextId::DetailsLead) + " " + options_.Text(TTextId::DetailsLink),
            fonts_.Message);
    SetText(IDC_CLASSIC_QUESTION, options_.Text(TTextId::ReproduceQuestion), fonts_.Message);
    SetText(IDC_CLASSIC_REPRODUCE, NormaliseLineBreaks(options_.ReproduceNote), fonts_.Fixed);
    SetText(IDC_CLASSIC_EMAIL_LABEL, options_.Text(TTextId::EmailLabel), fonts_.Message);
    SetText(IDC_CLASSIC_EMAIL, IniRead(kDialogSettingsFile, kUserSection, kEmailKey, ""),
            fonts_.Message);
    SetText(IDC_CLASSIC_HELP, options_.Text(TTextId::HelpButton), fonts_.Message);
    SetText(IDC_CLASSIC_SEND, options_.Text(TTextId::SendReportButton), fonts_.Message);
    SetText(IDC_CLASSIC_DONT_SEND,
            options_.Text(offered_ ? TTextId::DontSendButton : TTextId::OkButton), fonts_.Message);
    // Must follow the SetText calls: heights and widths are measured from the controls' texts and
    // fonts.
    LayOut();
    HWND focus = GetDlgItem(dialog, IDC_CLASSIC_SEND);
    // Without sending, Send is disabled and the default-button style, the default ID and the focus
    // move to Don't Send, captioned OK.
    if (!offered_) {
      EnableWindow(focus, FALSE);
      SendMessageA(focus, BM_SETSTYLE, BS_PUSHBUTTON, FALSE);
      focus = GetDlgItem(dialog, IDC_CLASSIC_DONT_SEND);
      SendMessageA(dialog, DM_SETDEFID, IDC_CLASSIC_DONT_SEND, 0);
      SendMessageA(focus, BM_SETSTYLE, BS_DEFPUSHBUTTON, FALSE);
    }
    frame_.Show(focus);
    return FALSE;  // the focus is set
  }

  void SetText(int id, const std::string& text, HFONT font) {
    HWND control = GetDlgItem(dialog_, id);
    SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    SetWindowTextA(control, text.c_str());
  }

  int Wrapped(int id, HFONT font) {
    return WrappedTextHeight(dialog_, font, ControlText(dialog_, id).c_str(), kClassicTextWidth);
  }

  int Width(int id, HFONT font) {
    return TextWidth(dialog_, font, WithoutAccelerators(ControlText(dialog_, id)).c_str());
  }

  void LayOut() {
    const std::uint8_t delivery = options_.MailDelivery();
    TClassicLayoutInput in;
    in.LineHeight = LineHeight(dialog_, fonts_.Message);
    in.HeaderHeight = Wrapped(IDC_CLASSIC_HEADER, fonts_.Bold);
    in.MessageHeight = std::min(Wrapped(IDC_CLASSIC_MESSAGE, fonts_.Message),
                                kMaximumMessageLines * in.LineHeight);
    // Example: with TerminateButtonAfter 2 the box shows from a HandledCount of 3, and never when
    // TerminateAction is 0.
    in.ShowTerminate = options_.TerminateAction() != 0 &&
                       exception_.HandledCount > options_.TerminateButtonAfter();
    in.SendingOffered = offered_;
    in.TellHeight = Wrapped(IDC_CLASSIC_TELL, fonts_.Bold);
    in.ReportHeight = Wrapped(IDC_CLASSIC_REPORT, fonts_.Message);
    in.ShowDetails =
        (options_.DialogFlags() & DlgShowDetailsButton) && events_.DetailedDialog() != nullptr;
    in.DetailsHeight = Wrapped(IDC_CLASSIC_DETAILS, fonts_.Message);
    in.ShowReproduce = options_.LogFlags() & LogAddReproduceText;
    in.QuestionHeight = Wrapped(IDC_CLASSIC_QUESTION, fonts_.Message);
    in.FixedLineHeight = LineHeight(dialog_, fonts_.Fixed);
    // A MailDelivery of 1 hides the e-mail box unless a web delivery is set; it is always hidden
    // when sending is not offered.
    in.ShowEmail = offered_ && (delivery != 1 || options_.WebDelivery() != 0);
    in.EmailLabelWidth =
        TextWidth(dialog_, fonts_.Message, options_.Text(TTextId::EmailLabel).c_str());
    in.ShowHelp = options_.DialogFlags() & DlgShowHelpButton;
    in.SendTextWidth = Width(IDC_CLASSIC_SEND, fonts_.Message);
    in.DontSendTextWidth = Width(IDC_CLASSIC_DONT_SEND, fonts_.Message);
    in.HelpTextWidth = Width(IDC_CLASSIC_HELP, fonts_.Message);
    in.BorderWidth = GetSystemMetrics(SM_CXBORDER);
    const TClassicLayout layout = LayOutClassicDialog(in);
    static constexpr int kControls[] = {
        IDC_CLASSIC_HEADER,      IDC_CLASSIC_MESSAGE, IDC_CLASSIC_TERMINATE, IDC_CLASSIC_TELL,
        IDC_CLASSIC_REPORT,      IDC_CLASSIC_DETAILS, IDC_CLASSIC_QUESTION,  IDC_CLASSIC_REPRODUCE,
        IDC_CLASSIC_EMAIL_LABEL, IDC_CLASSIC_EMAIL,   IDC_CLASSIC_HELP,      IDC_CLASSIC_SEND,
        IDC_CLASSIC_DONT_SEND};
    // A control that LayOutClassicDialog leaves out of Controls is hidden; the others are placed
    // and shown without activation.
    for (int id : kControls) {
      const auto at = layout.Controls.find(id);
      if (at == layout.Controls.end()) {
        ShowWindow(GetDlgItem(dialog_, id), SW_HIDE);
        continue;
      }
      Place(dialog_, id, at->second);
      ShowWindow(GetDlgItem(dialog_, id), SW_SHOWNA);
    }
    RECT window{};
    RECT client{};
    GetWindowRect(dialog_, &window);
    GetClientRect(dialog_, &client);
    // The frame height is window height minus client height, since client.top is 0: a 400-pixel
    // window with a 370-pixel client gives 30, added to the layout's client height.
    const int frameHeight = (window.bottom - window.top) - client.bottom;
    CenterInWorkArea(dialog_, workArea_, kClassicDialogWidth, layout.ClientHeight + frameHeight);
  }

  void PaintHeader() {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(dialog_, &paint);
    RECT client{};
    GetClientRect(dialog_, &client);
    RECT band{0, 0, client.right, kClassicHeaderBand};
    FillRect(dc, &band, GetSysColorBrush(COLOR_WINDOW));
    RECT line{0, kClassicHeaderBand, client.right, kClassicHeaderBand + 2};
    DrawEdge(dc, &line, EDGE_ETCHED, BF_TOP);
    if (bitmap_) {
      BITMAP info{};
      GetObjectA(bitmap_, sizeof info, &info);
      HDC memory = CreateCompatibleDC(dc);
      HGDIOBJ old = SelectObject(memory, bitmap_);
      // Right-aligned at kClassicButtonsRight and centred in the band: a 60-pixel band with a
      // 32-pixel bitmap gives a top of 14.
      BitBlt(dc, kClassicButtonsRight - info.bmWidth, (kClassicHeaderBand - info.bmHeight) / 2,
             info.bmWidth, info.bmHeight, memory, 0, 0, SRCCOPY);
      SelectObject(memory, old);
      DeleteDC(memory);
    }
    EndPaint(dialog_, &paint);
  }

  // DetailsLead and a space in the window's colour, then the link text in blue
  // with the underlined font.
  void DrawDetailsLine(const DRAWITEMSTRUCT& item) {
    const std::string lead = options_.Text(TTextId::DetailsLead) + " ";
    const std::string link = options_.Text(TTextId::DetailsLink);
    HDC dc = item.hDC;
    FillRect(dc, &item.rcItem, GetSysColorBrush(COLOR_BTNFACE));
    SetBkMode(dc, TRANSPARENT);
    HGDIOBJ old = SelectObject(dc, fonts_.Message);
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    TextOutA(dc, item.rcItem.left, item.rcItem.top, lead.c_str(), static_cast<int>(lead.size()));
    SIZE leadSize{};
    GetTextExtentPoint32A(dc, lead.c_str(), static_cast<int>(lead.size()), &leadSize);
    SelectObject(dc, fonts_.Underlined);
    SetTextColor(dc, kLinkColour);
    TextOutA(dc, item.rcItem.left + leadSize.cx, item.rcItem.top, link.c_str(),
             static_cast<int>(link.size()));
    SIZE linkSize{};
    GetTextExtentPoint32A(dc, link.c_str(), static_cast<int>(link.size()), &linkSize);
    SelectObject(dc, old);
    // The link's rectangle in the control's client coordinates, which OverLink tests; it stays
    // empty until the first draw, so no click counts before then.
    link_ = {item.rcItem.left + leadSize.cx, item.rcItem.top,
             item.rcItem.left + leadSize.cx + linkSize.cx, item.rcItem.top + linkSize.cy};
  }

  bool OverLink() const {
    POINT point{};
    GetCursorPos(&point);
    // The cursor is converted into the details control's coordinates, the same ones link_ uses.
    ScreenToClient(GetDlgItem(dialog_, IDC_CLASSIC_DETAILS), &point);
    return PtInRect(&link_, point) != FALSE;
  }

  void Command(int id, int code) {
    switch (id) {
      case IDC_CLASSIC_SEND:
        if (code != BN_CLICKED) return;
        choices_.SendChosen = true;
        return Finish();
      case IDC_CLASSIC_DONT_SEND:
        if (code != BN_CLICKED) return;
        // When sending was not offered, the OK button leaves SendChosen as the caller set it.
        if (offered_) choices_.SendChosen = false;
        return Finish();
      case IDC_CLASSIC_HELP:
        // Help closes the dialog only when CustomButtonClick returns true.
        if (code == BN_CLICKED && events_.CustomButtonClick()) Finish();
        return;
      case IDCANCEL:
        return Cancel();
      case IDC_CLASSIC_MESSAGE:
      case IDC_CLASSIC_REPRODUCE:
        // A multi-line edit box keeps the Escape key: leaving it with the key
        // down cancels as the key does elsewhere.
        if (code == EN_KILLFOCUS && GetKeyState(VK_ESCAPE) < 0) Cancel();
        return;
      case IDC_CLASSIC_DETAILS:
        // STN_CLICKED fires anywhere on the static; OverLink limits it to the link text.
        if (code == STN_CLICKED && OverLink()) {
          kind_ = dkDetailed;
          Finish();
        }
        return;
      default:
        return;
    }
  }

  void Cancel() {
    // Once the dialog has ended a further cancel changes nothing; cancelled_ is set before
    // WM_CLOSE so the Finish reached through it sees the cancel when deciding terminate_.
    if (ended_) return;
    choices_.SendChosen = false;
    choices_.Cancelled = true;
    cancelled_ = true;
    SendMessageA(dialog_, WM_CLOSE, 0, 0);
  }

  void Finish() {
    if (ended_) return;
    const std::string email = Trimmed(ControlText(dialog_, IDC_CLASSIC_EMAIL));
    if (email.find('@') != std::string::npos && email.find('.') != std::string::npos) {
      try {
        IniWrite(kDialogSettingsFile, kUserSection, kEmailKey, email);
      } catch (const std::exception&) {
        // The address still goes into this report; it is only not offered next time.
      }
      events_.UserEmailTyped(email);
    } else if (!email.empty()) {
      // Auto-close is paused while the error box is up and resumed after it.
      frame_.StopAutoClose();
      ShowErrorBox(dialog_, options_, TTextId::InvalidEmail);
      frame_.StartAutoClose();
      if (kind_ == dkNone) kind_ = dkClassic;  // a close request is withdrawn with it
      return;
    }
    options_.ReproduceNote = Trimmed(ControlText(dialog_, IDC_CLASSIC_REPRODUCE));
    // A hidden terminate box counts as unchecked whatever its state.
    const bool checked = IsWindowVisible(GetDlgItem(dialog_, IDC_CLASSIC_TERMINATE)) &&
                         IsDlgButtonChecked(dialog_, IDC_CLASSIC_TERMINATE) == BST_CHECKED;
    // Example: with TerminateRequested true, a cancel and a RequestedTerminateAction of 0,
    // terminate_ is false; without the cancel it is true.
    terminate_ = (exception_.TerminateRequested || checked) &&
                 !(cancelled_ && options_.RequestedTerminateAction == 0);
    // Set last, so the early return for a bad e-mail leaves the dialog running.
    ended_ = true;
  }

  int& kind_;
  const TDialogException& exception_;
  TDovaroModuleOptions& options_;
  IDialogEvents& events_;
  TDialogChoices& choices_;
  const TDialogRect& workArea_;
  TDialogFrame frame_;
  TDialogFonts fonts_;
  HWND dialog_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  RECT link_{};
  bool offered_ = false;
  bool cancelled_ = false;
  bool terminate_ = false;
  bool ended_ = false;
};

}  // namespace

bool SendingOffered(const TDovaroModuleOptions& options, bool duplicate) {
  // Sending needs some delivery configured and the DlgOfferSending flag, and is never offered for
  // a duplicate.
  return (options.MailDelivery() != 0 || options.WebDelivery() != 0) &&
         (options.DialogFlags() & DlgOfferSending) && !duplicate;
}

void RunClassicDialog(int& kind, const TDialogException& exception, IDialogEvents& events,
                      TDialogChoices& choices, const TDialogRect& workArea, bool& shown,
                      bool& terminate) {
  // The dialog lives only for this call; terminate is read after Run returns.
  TClassicDialog dialog(kind, exception, events, choices, workArea, shown);
  dialog.Run();
  terminate = dialog.Terminate();
}
