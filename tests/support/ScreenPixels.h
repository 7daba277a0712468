// What the screen shows: the colours of its pixels, and where a window's
// frame and caption lie.
#pragma once

#include <windows.h>

#include <algorithm>
#include <vector>

#include "tools/window_capture/WindowCapture.h"

// The colour of one pixel of the screen, as the screen shows it.
inline COLORREF ScreenPixel(int x, int y) {
  const std::vector<COLORREF> colours = ScreenColours({x, y, x + 1, y + 1});
  return colours.empty() ? CLR_INVALID : colours.front();
}

// How many of the screen's pixels in `r` have `colour`.
inline int ScreenPixelsOf(const RECT& r, COLORREF colour) {
  const std::vector<COLORREF> colours = ScreenColours(r);
  return static_cast<int>(std::count(colours.begin(), colours.end(), colour));
}

// The window's rectangle and its frame's thickness (the client's left edge).
struct TFrameGeometry {
  RECT Window{};
  int Frame = 0;
  int CaptionBottom = 0;  // screen y of the client's top
};
inline TFrameGeometry FrameGeometry(HWND window) {
  TFrameGeometry g;
  GetWindowRect(window, &g.Window);
  POINT origin{0, 0};
  ClientToScreen(window, &origin);
  g.Frame = origin.x - g.Window.left;
  g.CaptionBottom = origin.y;
  return g;
}
