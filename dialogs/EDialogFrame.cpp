/*
 * Shared plumbing for the module's dialogs: picking fonts from the user's ANSI code page, finding
 * a monitor's work area, measuring text, and running one dialog's frame. A TDialogFrame is set up
 * by Prepare, started by Show, and fed every dialog-procedure message through Handle while
 * RunModal pumps the thread's queue. Three timers on the dialog share the frame's state. The shown
 * check closes a dialog that never painted or activated, auto-close counts idle seconds, and
 * keep-in-front pulls the dialog back over the process's other windows.
 */
#include "dialogs/EDialogFrame.h"

#include <algorithm>
#include <cstdint>

#include "snapshot/ESnapshotWindows.h"
#include "options/ECoreOptionFlags.h"
#include "options/ECoreOptions.h"

namespace {

constexpr int kTemplateCaptionHeight = 18;

// Copies every field of `base` except weight and underline, so the variants keep the system
// message font's face, height and charset.
HFONT FontLike(const LOGFONTA& base, LONG weight, bool underline) {
  LOGFONTA font = base;
  font.lfWeight = weight;
  font.lfUnderline = underline ? TRUE : FALSE;
  return CreateFontIndirectA(&font);
}

// The zeroed LOGFONTA leaves width, escapement and quality at their defaults; lstrcpynA cuts a
// longer face name to LF_FACESIZE - 1 characters plus the terminator.
HFONT FaceFont(const char* face, LONG height, LONG weight) {
  LOGFONTA font{};
  font.lfHeight = height;
  font.lfWeight = weight;
  font.lfCharSet = DEFAULT_CHARSET;
  lstrcpynA(font.lfFaceName, face, LF_FACESIZE);
  return CreateFontIndirectA(&font);
}

TDialogRect FromRect(const RECT& r) {
  return {r.left, r.top, r.right, r.bottom};
}

// Keyboard messages, mouse button and wheel messages in the client area except WM_MOUSEMOVE, and
// non-client button messages, so that merely moving the pointer does not count as activity.
bool IsInputMessage(UINT message) {
  return (message >= WM_KEYFIRST && message <= WM_KEYLAST) ||
         (message >= WM_LBUTTONDOWN && message <= WM_MOUSELAST && message != WM_MOUSEMOVE) ||
         (message >= WM_NCLBUTTONDOWN && message <= WM_NCMBUTTONDBLCLK);
}

}  // namespace

TDialogFaces DialogFacesFor(unsigned charset) {
  // Any charset other than ANSI_CHARSET, including one that TranslateCharsetInfo reported, takes
  // the first set with a base size of 10 points; only ANSI_CHARSET gets the 8-point set.
  if (charset != ANSI_CHARSET) return {"MS Sans Serif", "Courier New", "Courier New", 10};
  return {"Verdana", "Lucida Console", "Tahoma", 8};
}

unsigned UserCharset() {
  CHARSETINFO charset{};
  const UINT codePage = GetACP();
  // With TCI_SRCCODEPAGE the API reads the code page from the pointer value itself, hence the
  // integer-to-pointer cast; on failure the result falls back to ANSI_CHARSET.
  return TranslateCharsetInfo(reinterpret_cast<DWORD*>(static_cast<std::uintptr_t>(codePage)),
                              &charset, TCI_SRCCODEPAGE)
             ? charset.ciCharset
             : ANSI_CHARSET;
}

TDialogFaces UserDialogFaces() {
  return DialogFacesFor(UserCharset());
}

HFONT CreateCaptionFont(int height) {
  return FaceFont(UserDialogFaces().First, height, FW_BOLD);
}

TDialogFonts::TDialogFonts() {
  NONCLIENTMETRICSA metrics{};
  metrics.cbSize = sizeof metrics;
  SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
  const TDialogFaces faces = UserDialogFaces();
  HDC screen = GetDC(nullptr);
  const int pixelsPerInch = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  // Points to pixels with a negative height, so it is the character height without internal
  // leading; for example, 8 points at 96 pixels per inch gives -MulDiv(8, 96, 72) = -11.
  const LONG fixedHeight = -MulDiv(faces.BaseSize, pixelsPerInch, 72);
  // The message font variants all derive from lfMessageFont, but the caption font uses the first
  // face at the system caption height.
  Caption = CreateCaptionFont(metrics.iCaptionHeight);
  Message = CreateFontIndirectA(&metrics.lfMessageFont);
  BoldUnderlined = FontLike(metrics.lfMessageFont, FW_BOLD, true);
  Underlined = FontLike(metrics.lfMessageFont, FW_NORMAL, true);
  Bold = FontLike(metrics.lfMessageFont, FW_BOLD, false);
  Fixed = FaceFont(faces.Second, fixedHeight, FW_NORMAL);
  SecondFixed = FaceFont(faces.Third, fixedHeight, FW_NORMAL);
}

TDialogFonts::~TDialogFonts() {
  for (HFONT font : {Caption, Message, BoldUnderlined, Underlined, Bold, Fixed, SecondFixed}) {
    // Fonts that CreateFontIndirectA failed to make stay null and are skipped.
    if (font) DeleteObject(font);
  }
}

TDialogRect WorkAreaOf(HWND window) {
  using TMonitorFromWindow = HMONITOR(WINAPI*)(HWND, DWORD);
  using TGetMonitorInfo = BOOL(WINAPI*)(HMONITOR, LPMONITORINFO);
  HMODULE user = GetModuleHandleA("user32.dll");
  // The monitor functions are looked up at run time rather than linked; if either lookup fails,
  // the primary work area from SPI_GETWORKAREA is used.
  const auto monitorFromWindow = reinterpret_cast<TMonitorFromWindow>(
      reinterpret_cast<void*>(user ? GetProcAddress(user, "MonitorFromWindow") : nullptr));
  const auto getMonitorInfo = reinterpret_cast<TGetMonitorInfo>(
      reinterpret_cast<void*>(user ? GetProcAddress(user, "GetMonitorInfoA") : nullptr));
  if (monitorFromWindow && getMonitorInfo) {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    // MONITOR_DEFAULTTONEAREST still yields a monitor for a null or off-screen window, so only a
    // failing GetMonitorInfoA falls through.
    if (HMONITOR monitor = monitorFromWindow(window, MONITOR_DEFAULTTONEAREST);
        monitor && getMonitorInfo(monitor, &info)) {
      return FromRect(info.rcWork);
    }
  }
  RECT area{};
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
  return FromRect(area);
}

void CenterInWorkArea(HWND window, const TDialogRect& area, int width, int height) {
  const TDialogRect at = CentredIn(area, width, height);
  // This sets both position and size, so callers can resize and centre in one call.
  SetWindowPos(window, nullptr, at.Left, at.Top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void CenterWindowInRect(HWND window, const TDialogRect& rect) {
  RECT now{};
  GetWindowRect(window, &now);
  CenterInWorkArea(window, rect, now.right - now.left, now.bottom - now.top);
}

int WrappedTextHeight(HWND window, HFONT font, const char* text, int width) {
  HDC dc = GetDC(window);
  HGDIOBJ old = SelectObject(dc, font);
  RECT r{0, 0, width, 0};
  // DT_CALCRECT only measures: the width stays fixed at `width` and the bottom grows to the
  // wrapped height; DT_NOPREFIX keeps "&" from being treated as an accelerator.
  DrawTextA(dc, text, -1, &r, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EDITCONTROL);
  SelectObject(dc, old);
  ReleaseDC(window, dc);
  return r.bottom - r.top;
}

int TextWidth(HWND window, HFONT font, const char* text) {
  HDC dc = GetDC(window);
  HGDIOBJ old = SelectObject(dc, font);
  SIZE size{};
  GetTextExtentPoint32A(dc, text, lstrlenA(text), &size);
  SelectObject(dc, old);
  ReleaseDC(window, dc);
  return size.cx;
}

int LineHeight(HWND window, HFONT font) {
  HDC dc = GetDC(window);
  HGDIOBJ old = SelectObject(dc, font);
  TEXTMETRICA metrics{};
  GetTextMetricsA(dc, &metrics);
  SelectObject(dc, old);
  ReleaseDC(window, dc);
  return metrics.tmHeight;
}

TDialogFrame::TDialogFrame(const TDovaroModuleOptions& options, bool& shown)
    : options_(options), shown_(shown) {}

TDialogFrame::~TDialogFrame() {
  // The timers live on the dialog window, so they are only killed while it still exists.
  if (dialog_ && IsWindow(dialog_)) {
    KillTimer(dialog_, kShownCheckTimer);
    StopAutoClose();
    StopKeepInFront();
  }
}

void TDialogFrame::Prepare(HWND dialog, bool forceSmallCaption, bool classicDialog) {
  dialog_ = dialog;
  const bool ownLook = (options_.DialogFlags() & DlgOwnLook) && !classicDialog;
  // The own look and a forced small caption both use the small-caption metric. Otherwise the
  // tool-window style is removed so that the window's normal caption matches SM_CYCAPTION.
  if (ownLook || forceSmallCaption) {
    captionHeight_ = GetSystemMetrics(SM_CYSMCAPTION);
  } else {
    SetWindowLongA(dialog, GWL_EXSTYLE, GetWindowLongA(dialog, GWL_EXSTYLE) & ~WS_EX_TOOLWINDOW);
    captionHeight_ = GetSystemMetrics(SM_CYCAPTION);
  }
  if (ownLook) ownLook_.Enable(dialog, captionHeight_);
  if (options_.DialogFlags() & DlgTopMost) {
    SetWindowPos(dialog, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    topMost_ = true;
  }
  RECT r{};
  GetWindowRect(dialog, &r);
  // The template was laid out for an 18-pixel caption, so the height shifts by the difference; for
  // example, a caption metric of 23 makes the window 5 pixels taller. SWP_FRAMECHANGED applies the
  // style change made above.
  SetWindowPos(dialog, nullptr, 0, 0, r.right - r.left,
               r.bottom - r.top + captionHeight_ - kTemplateCaptionHeight,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

void TDialogFrame::DropTopMost() {
  if (!topMost_) return;
  SetWindowPos(dialog_, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  topMost_ = false;
}

void TDialogFrame::Show(HWND focus) {
  // The timers start before the window is shown, so the shown check and auto-close already run
  // while the dialog first appears.
  StartShownCheck();
  StartAutoClose();
  StartKeepInFront();
  ShowWindow(dialog_, SW_SHOW);
  SetForegroundWindow(dialog_);
  SetFocus(focus);
}

void TDialogFrame::StartShownCheck() {
  // The 1 ms timer fires on the first idle pass of the queue, after any pending paint, because the
  // system hands out WM_TIMER after WM_PAINT.
  SetTimer(dialog_, kShownCheckTimer, 1, nullptr);
}

void TDialogFrame::StartAutoClose() {
  autoCloseTicks_ = 0;
  // Zero seconds disables auto-close, and autoClose_ then stays as it was.
  if (options_.DialogAutoCloseSecs() == 0) return;
  autoClose_ = SetTimer(dialog_, kAutoCloseTimer, 1000, nullptr) != 0;
}

void TDialogFrame::StopAutoClose() {
  if (autoClose_) KillTimer(dialog_, kAutoCloseTimer);
  autoClose_ = false;
}

void TDialogFrame::RestartAutoClose() {
  autoCloseTicks_ = 0;
}

void TDialogFrame::StartKeepInFront() {
  // The snapshot is taken once at start; windows created later are never pulled behind the dialog.
  ownWindows_.clear();
  for (TWindow window : SnapshotProcessWindows()) {
    if (window != dialog_) ownWindows_.push_back(static_cast<HWND>(window));
  }
  keepInFront_ = SetTimer(dialog_, kKeepInFrontTimer, 10, nullptr) != 0;
}

void TDialogFrame::StopKeepInFront() {
  if (keepInFront_) KillTimer(dialog_, kKeepInFrontTimer);
  keepInFront_ = false;
}

bool TDialogFrame::Handle(UINT message, WPARAM w, LPARAM l, INT_PTR& result) {
  // WM_NCPAINT is checked before the own look, because the painter consumes it and it would never
  // reach the switch below.
  if (message == WM_NCPAINT) shown_ = true;  // painted by the own look, or by the system
  if (ownLook_.Handle(message, w, l, result)) return true;
  // A handled timer returns TRUE; messages that fall through return false and reach the dialog
  // object's Message.
  result = TRUE;
  switch (message) {
    case WM_ACTIVATE:
      if (LOWORD(w) != WA_INACTIVE) shown_ = true;
      return false;
    case WM_PAINT:
      shown_ = true;
      return false;
    case WM_COMMAND:
    case WM_NOTIFY:
      // Commands and notifications reset the idle count but are still passed on to the dialog
      // object.
      autoCloseTicks_ = 0;
      return false;
    case WM_TIMER:
      break;
    default:
      return false;
  }
  switch (w) {
    case kShownCheckTimer:
      // This is a one-shot timer: it is killed on its first tick whatever the outcome.
      KillTimer(dialog_, kShownCheckTimer);
      // A dialog on a desktop that cannot show windows would wait forever.
      if (!shown_) PostMessageA(dialog_, WM_CLOSE, 0, 0);
      return true;
    case kAutoCloseTimer:
      // The count starts at zero and rises by one each second; with 30 seconds configured, the
      // 30th tick stops the timer and posts WM_CLOSE.
      if (++autoCloseTicks_ >= options_.DialogAutoCloseSecs()) {
        StopAutoClose();
        PostMessageA(dialog_, WM_CLOSE, 0, 0);
      }
      return true;
    case kKeepInFrontTimer: {
      // A top-most dialog is already in front, so nothing is done until DropTopMost clears the
      // flag.
      if (topMost_) return true;
      HWND foreground = GetForegroundWindow();
      if (!foreground || foreground == dialog_) return true;
      DWORD process = 0;
      GetWindowThreadProcessId(foreground, &process);
      // Only windows of this process that existed when the dialog opened give way to it; windows
      // of other processes are left in front.
      if (process == GetCurrentProcessId() &&
          std::find(ownWindows_.begin(), ownWindows_.end(), foreground) != ownWindows_.end()) {
        SetForegroundWindow(dialog_);
      }
      return true;
    }
    default:
      return false;
  }
}

void TDialogFrame::RunModal(const bool& ended) {
  MSG message;
  while (!ended && IsWindow(dialog_)) {
    const BOOL got = GetMessageA(&message, nullptr, 0, 0);
    if (got == 0) {
      // GetMessageA consumed the WM_QUIT, so it is posted again with its exit code for the outer
      // loop that owns it.
      PostQuitMessage(static_cast<int>(message.wParam));  // for the loop that owns the quit
      break;
    }
    if (got < 0) break;
    // The auto-close count restarts only for input aimed at the dialog or one of its children.
    if (IsInputMessage(message.message) &&
        (message.hwnd == dialog_ || IsChild(dialog_, message.hwnd))) {
      autoCloseTicks_ = 0;
    }
    // IsDialogMessageA handles Tab, arrow, Enter and Escape navigation for the modeless-created
    // dialog; other messages are dispatched normally.
    if (!IsDialogMessageA(dialog_, &message)) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
  }
}

HINSTANCE DialogResourceModule() {
  return static_cast<HINSTANCE>(CurrentModuleHandle());
}

std::string ControlText(HWND dialog, int id) {
  HWND control = GetDlgItem(dialog, id);
  // One extra character leaves room for the terminator, and the string is then cut to the count
  // actually copied; a missing control yields an empty string.
  std::string text(static_cast<std::size_t>(GetWindowTextLengthA(control)) + 1, '\0');
  text.resize(static_cast<std::size_t>(
      GetWindowTextA(control, text.data(), static_cast<int>(text.size()))));
  return text;
}

void ShowErrorBox(HWND owner, const TDovaroModuleOptions& options, TTextId textId) {
  const std::string text = options.Text(textId);
  const std::string caption = options.Text(TTextId::ErrorCaption);
  MessageBoxA(owner, text.c_str(), caption.c_str(), MB_OK | MB_ICONERROR);
}
