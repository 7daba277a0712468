/*
 * Paints a custom non-client frame and caption for a dialog, and supplies the background brush for
 * the dialog and its statics. Enable binds the window and creates the caption font and brush once.
 * After that, Handle takes over WM_NCPAINT, WM_NCACTIVATE and WM_SETTEXT and repaints the frame
 * through Paint. It also answers the WM_CTLCOLOR messages from the shared brush. Before Enable,
 * Handle returns false for everything, so the system draws the window.
 */
#include "dialogs/EDialogOwnLook.h"

#include <algorithm>
#include <string>

#include "dialogs/EDialogFrame.h"
#include "dialogs/EOwnLook.h"

namespace {

void Fill(HDC dc, const RECT& r, TColourValue colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

std::string WindowText(HWND window) {
  // Caption text longer than 511 characters is cut.
  char text[512] = {};
  GetWindowTextA(window, text, sizeof text);
  return text;
}

}  // namespace

TOwnLookPainter::~TOwnLookPainter() {
  if (captionFont_) DeleteObject(captionFont_);
  if (background_) DeleteObject(background_);
}

void TOwnLookPainter::Enable(HWND window, int captionHeight) {
  window_ = window;
  captionHeight_ = captionHeight;
  // The font and brush are only made on the first Enable; a later call with another caption height
  // keeps the first font.
  if (!captionFont_) captionFont_ = CreateCaptionFont(captionHeight);
  if (!background_) background_ = CreateSolidBrush(kOwnLookBackground);
}

void TOwnLookPainter::Paint() {
  if (!window_) return;
  RECT outer{};
  GetWindowRect(window_, &outer);
  POINT origin{0, 0};
  ClientToScreen(window_, &origin);
  RECT client{};
  GetClientRect(window_, &client);
  const int width = outer.right - outer.left;
  const int height = outer.bottom - outer.top;
  // The client origin's offset from the window's top-left gives the left border width and, at the
  // top, the border plus the caption.
  const int clientLeft = origin.x - outer.left;
  const int clientTop = origin.y - outer.top;
  const int frame = clientLeft;  // as thick on every side; the caption adds to the top
  HDC dc = GetWindowDC(window_);
  if (!dc) return;
  // Excluding the client area restricts painting to the frame and caption, so the controls are not
  // overdrawn.
  ExcludeClipRect(dc, clientLeft, clientTop, clientLeft + client.right, clientTop + client.bottom);
  const TOwnLookColours colours = OwnLookColours(active_);
  Fill(dc, {0, 0, width, height}, colours.FrameFill);
  HBRUSH line = CreateSolidBrush(colours.FrameLine);
  const RECT whole{0, 0, width, height};
  FrameRect(dc, &whole, line);
  DeleteObject(line);

  const RECT band{frame, frame, width - frame, clientTop};
  if (band.bottom > band.top) {
    int y = band.top;
    TColourValue next = colours.FirstStripe;
    for (TColourValue stripe : CaptionStripes(colours.FirstStripe, captionHeight_)) {
      // Each stripe is clamped to the band, so the last one may be cut short when the caption is
      // not a whole number of stripes high.
      Fill(dc, {band.left, y, band.right, std::min<int>(y + kStripeHeight, band.bottom)}, stripe);
      y += kStripeHeight;
      // After the loop, `next` is the colour one darkening step past the last stripe, or the first
      // stripe if there were none.
      next = ScaledColour(stripe, kStripeDarkening);
    }
    // What the stripes leave of the band goes on in the colour after them.
    if (y < band.bottom) Fill(dc, {band.left, y, band.right, band.bottom}, next);

    const std::string caption = WindowText(window_);
    HGDIOBJ oldFont = SelectObject(dc, captionFont_);
    SetBkMode(dc, TRANSPARENT);
    RECT text{band.left + kCaptionTextLeft, band.top, band.right, band.bottom};
    constexpr UINT kFormat = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS;
    if (colours.Shadow) {
      RECT shadow = text;
      // The shadow is drawn 1 pixel to the right first, so the main text covers it.
      OffsetRect(&shadow, 1, 0);
      SetTextColor(dc, colours.ShadowColour);
      DrawTextA(dc, caption.c_str(), -1, &shadow, kFormat);
    }
    SetTextColor(dc, colours.CaptionText);
    DrawTextA(dc, caption.c_str(), -1, &text, kFormat);
    SelectObject(dc, oldFont);
  }
  ReleaseDC(window_, dc);
}

INT_PTR TOwnLookPainter::ColourStatic(HDC dc) const {
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 0, 0));
  return reinterpret_cast<INT_PTR>(background_);
}

bool TOwnLookPainter::Handle(UINT message, WPARAM w, LPARAM l, INT_PTR& result) {
  if (!window_) return false;
  switch (message) {
    case WM_NCPAINT:
      Paint();
      result = TRUE;
      return true;
    case WM_NCACTIVATE:
      active_ = w != FALSE;
      Paint();
      // TRUE in DWLP_MSGRESULT lets the activation change go ahead after the frame has been
      // repainted in its new state.
      SetWindowLongPtrA(window_, DWLP_MSGRESULT, TRUE);  // the change goes ahead
      result = TRUE;
      return true;
    case WM_SETTEXT:
      // The system's handling paints its own caption: ours again after it.
      SetWindowLongPtrA(window_, DWLP_MSGRESULT, DefWindowProcA(window_, message, w, l));
      Paint();
      result = TRUE;
      return true;
    case WM_CTLCOLORDLG:
      result = reinterpret_cast<INT_PTR>(background_);
      return true;
    case WM_CTLCOLORSTATIC:
      result = ColourStatic(reinterpret_cast<HDC>(w));
      return true;
    default:
      return false;
  }
}
