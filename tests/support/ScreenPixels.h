// What the screen shows: the colours of its pixels, and where a window's
// frame and caption lie.
#pragma once

#include <windows.h>

#include <algorithm>
#include <vector>

// The colours of the screen's pixels in `r`, row by row, as the screen
// shows them.
inline std::vector<COLORREF> ScreenPixelsIn(const RECT& r) {
  const int width = r.right - r.left;
  const int height = r.bottom - r.top;
  std::vector<COLORREF> colours;
  if (width <= 0 || height <= 0) return colours;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down rows
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, width, height, screen, r.left, r.top, SRCCOPY);
  GdiFlush();
  const auto* pixel = static_cast<const unsigned char*>(bits);
  for (int i = 0; i < width * height; ++i, pixel += 4) {
    colours.push_back(RGB(pixel[2], pixel[1], pixel[0]));
  }
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return colours;
}

// The colour of one pixel of the screen, as the screen shows it.
inline COLORREF ScreenPixel(int x, int y) {
  return ScreenPixelsIn({x, y, x + 1, y + 1}).front();
}

// How many of the screen's pixels in `r` have `colour`.
inline int ScreenPixelsOf(const RECT& r, COLORREF colour) {
  const std::vector<COLORREF> colours = ScreenPixelsIn(r);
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
