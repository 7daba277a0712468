// What the screen shows of a window: one pixel's colour, and where the
// window's frame and caption lie.
#pragma once

#include <windows.h>

// The colour of one pixel of the screen, as the screen shows it.
inline COLORREF ScreenPixel(int x, int y) {
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = 1;
  info.bmiHeader.biHeight = 1;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, 1, 1, screen, x, y, SRCCOPY);
  GdiFlush();
  const auto* pixel = static_cast<const unsigned char*>(bits);
  const COLORREF colour = RGB(pixel[2], pixel[1], pixel[0]);
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return colour;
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
