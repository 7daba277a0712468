// The own look painted on a window of the engine (DlgOwnLook): the caption
// band in stripes, the frame, the caption text (the window's text) in the
// bold caption font with its shadow, and the background brush that dialog
// and static backgrounds take, with transparent black text. The frame of
// each dialog that has the own look owns one; everything on its thread.
#pragma once

#include <windows.h>

class TOwnLookPainter {
 public:
  TOwnLookPainter() = default;
  ~TOwnLookPainter();
  TOwnLookPainter(const TOwnLookPainter&) = delete;
  TOwnLookPainter& operator=(const TOwnLookPainter&) = delete;

  // From now on `window`'s frame is painted here; `captionHeight` is the
  // caption-height metric it was given.
  void Enable(HWND window, int captionHeight);
  bool Enabled() const { return window_ != nullptr; }
  // The background brush (null until enabled).
  HBRUSH Background() const { return background_; }

  // The painter's share of the window's dialog procedure: the non-client
  // painting and activation, a new caption text, the dialog's and its
  // statics' backgrounds. True when handled; `result` is what the dialog
  // procedure returns (DWLP_MSGRESULT set where the message needs it).
  bool Handle(UINT message, WPARAM w, LPARAM l, INT_PTR& result);
  // A static's or a check box's background and text colours, for a child
  // dialog (a page) whose statics take the same look.
  INT_PTR ColourStatic(HDC dc) const;
  void Paint();

 private:
  HWND window_ = nullptr;
  int captionHeight_ = 0;
  bool active_ = true;
  HFONT captionFont_ = nullptr;
  HBRUSH background_ = nullptr;
};
