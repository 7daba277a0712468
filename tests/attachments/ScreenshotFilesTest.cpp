// Screenshots of real windows under the virtual display and PNG files of
// made images, written for the Linux-side checker (its own chunk and CRC
// walk over Python's zlib, and Pillow).
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "attachments/EPngEncoder.h"
#include "attachments/EScreenshot.h"
#include "tests/attachments/Manifest.h"

namespace {

// Window and child colours that ScreenShows and the checker look for; the child's differs from the
// window's and from the red focus frame.
constexpr COLORREF kWindowColour = RGB(0, 128, 255);
constexpr COLORREF kChildColour = RGB(0, 200, 0);
// The window's screen place and size, and the child's offset inside it, from which both the
// capture checks and the manifest compute pixel coordinates.
constexpr int kLeft = 100, kTop = 100, kWidth = 300, kHeight = 200;
constexpr int kChildX = 20, kChildY = 20, kChildWidth = 100, kChildHeight = 40;

// One manifest entry: the coordinates, then the colour's red, green and blue.
std::string Pixel(int x, int y, COLORREF colour) {
  return JsonInts({x, y, GetRValue(colour), GetGValue(colour), GetBValue(colour)});
}

// Handles this thread's messages until `done` holds, waiting for messages in
// between, never for the clock; false after a generous bound. Handling the
// last message also puts what the windows painted on the display.
bool PumpUntil(const std::function<bool()>& done) {
  // A 60-second deadline from now, which also bounds each wait below.
  const ULONGLONG end = GetTickCount64() + 60000;
  for (;;) {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
    if (done()) return true;
    const ULONGLONG now = GetTickCount64();
    if (now >= end) return false;
    // Sleeps until new input arrives or the deadline passes, so no fixed delay is needed.
    MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(end - now), QS_ALLINPUT,
                                MWMO_INPUTAVAILABLE);
  }
}

// Whether the cursor shows at (x, y) with a shape: set once the window under
// it has handled the move.
bool CursorShownAt(int x, int y) {
  CURSORINFO info{};
  info.cbSize = sizeof info;
  return GetCursorInfo(&info) && (info.flags & CURSOR_SHOWING) && info.hCursor &&
         info.ptScreenPos.x == x && info.ptScreenPos.y == y;
}

// Whether the screen shows `colour` at (x, y), read back from the display.
bool ScreenShows(int x, int y, COLORREF colour) {
  HDC screen = GetDC(nullptr);
  // GetPixel on the screen DC reads what is on the display, so only painted output is seen.
  const COLORREF shown = GetPixel(screen, x, y);
  ReleaseDC(nullptr, screen);
  return shown == colour;
}

ATOM RegisterColourClass(const char* name, COLORREF colour) {
  WNDCLASSA type{};
  type.lpfnWndProc = DefWindowProcA;
  type.hInstance = GetModuleHandleA(nullptr);
  // The background brush gives each class its colour; DefWindowProcA paints it when erasing, so no
  // paint code is needed.
  type.hbrBackground = CreateSolidBrush(colour);
  // The arrow cursor is what the desktop test expects drawn at its hot spot.
  type.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  type.lpszClassName = name;
  return RegisterClassA(&type);
}

// A borderless window in one colour with a child control in another, at a
// known place; the child has the focus.
class TColourWindows {
 public:
  TColourWindows(int width = kWidth, int height = kHeight) {
    // Static, so the two classes are registered once per process and later windows reuse them.
    static const bool registered = RegisterColourClass("VipcShotWindow", kWindowColour) &&
                                   RegisterColourClass("VipcShotChild", kChildColour);
    (void)registered;
    // Topmost and borderless, so nothing covers it and its whole area is client area at kLeft,
    // kTop.
    top_ =
        CreateWindowExA(WS_EX_TOPMOST, "VipcShotWindow", "shot", WS_POPUP | WS_VISIBLE, kLeft, kTop,
                        width, height, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    child_ = CreateWindowExA(0, "VipcShotChild", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, kChildX,
                             kChildY, kChildWidth, kChildHeight, top_, nullptr,
                             GetModuleHandleA(nullptr), nullptr);
    // Foreground and focus are given before painting, so the capture has a focused control to
    // frame.
    SetForegroundWindow(top_);
    SetFocus(child_);
    UpdateWindow(top_);
    // EXPECT rather than ASSERT since a constructor cannot return early; the test goes on and its
    // later checks fail too.
    EXPECT_TRUE(PumpUntil([this] { return OnScreen(); })) << "the windows did not appear";
  }
  ~TColourWindows() {
    DestroyWindow(top_);
    // Waits until the colours are gone so the next test does not see this window; a timeout is
    // ignored.
    PumpUntil([this] { return !OnScreen(); });
  }
  // Both colours on the screen where the window and its child are.
  bool OnScreen() const {
    return ScreenShows(kLeft + 5, kTop + 5, kWindowColour) &&
           ScreenShows(kLeft + kChildX + 50, kTop + kChildY + 20, kChildColour);
  }
  HWND Top() const { return top_; }
  HWND Child() const { return child_; }

 private:
  HWND top_ = nullptr;
  HWND child_ = nullptr;
};

// An ASSERT in a void helper ends only this helper, not the calling test.
void SaveShot(const TScreenshot& shot, const std::string& caseName) {
  ASSERT_NE(shot.Image(), nullptr);
  ASSERT_TRUE(shot.Save(OutputFolder() + caseName + ".png"));
}

}  // namespace

TEST(ScreenshotFiles, WholeDesktop_WindowColoursFocusFrameAndCursorAtTheirPlaces) {
  TColourWindows windows;
  // The cursor over the window, away from the child.
  const int cursorX = kLeft + 220, cursorY = kTop + 120;
  SetCursorPos(cursorX, cursorY);
  // The capture must not run before the cursor shape is set at the new place.
  ASSERT_TRUE(PumpUntil([&] { return CursorShownAt(cursorX, cursorY); }));
  TScreenshot shot;
  // The child given here is where the manifest expects the red frame.
  shot.Capture(TScreenshotRequest{false, windows.Child(), 0});
  SaveShot(shot, "shot_desktop");
  // The process's window widened to its monitor: the whole screen here.
  const int screenWidth = GetSystemMetrics(SM_CXSCREEN),
            screenHeight = GetSystemMetrics(SM_CYSCREEN);
  EXPECT_EQ(shot.Image()->Width, screenWidth);
  EXPECT_EQ(shot.Image()->Height, screenHeight);

  // The capture covers the whole screen from its origin, so screen and capture coordinates agree.
  const int cl = kLeft + kChildX, ct = kTop + kChildY;  // child in capture coordinates
  const int cr = cl + kChildWidth - 1, cb = ct + kChildHeight - 1;
  const COLORREF red = RGB(255, 0, 0);
  // Samples across the frame: two red pixels on each edge of the child, then the child's own
  // colour, and the window colour just outside; the child's last row is cb, so the window shows at
  // cb + 1.
  std::vector<std::string> pixels = {
      Pixel(kLeft + 150, kTop + 180, kWindowColour),
      Pixel(kLeft + 5, kTop + 5, kWindowColour),
      Pixel(cl - 1, ct + 20, kWindowColour),
      Pixel(cl, ct + 20, red),
      Pixel(cl + 1, ct + 20, red),
      Pixel(cl + 2, ct + 20, kChildColour),
      Pixel(cr, ct + 20, red),
      Pixel(cr - 1, ct + 20, red),
      Pixel(cr - 2, ct + 20, kChildColour),
      Pixel(cl + 50, ct, red),
      Pixel(cl + 50, ct + 1, red),
      Pixel(cl + 50, ct + 2, kChildColour),
      Pixel(cl + 50, cb, red),
      Pixel(cl + 50, cb - 1, red),
      Pixel(cl + 50, cb + 1, kWindowColour),
  };
  // The arrow is drawn with its hot spot at the cursor position.
  ICONINFO icon{};
  // Stays at 0, 0 when the arrow's icon information cannot be read.
  POINT hot{0, 0};
  // GetIconInfo hands back bitmaps the caller must delete; hbmColor is null for a monochrome
  // cursor.
  if (GetIconInfo(LoadCursorA(nullptr, IDC_ARROW), &icon)) {
    hot = POINT{static_cast<LONG>(icon.xHotspot), static_cast<LONG>(icon.yHotspot)};
    DeleteObject(icon.hbmMask);
    if (icon.hbmColor) DeleteObject(icon.hbmColor);
  }
  // The cursor region is the 32 by 32 square where the arrow's image starts, its top left being
  // the cursor position minus the hot spot, drawn over the window colour.
  TManifest("shot_desktop")
      .Text("kind", "png")
      .Text("file", "shot_desktop.png")
      .Number("width", screenWidth)
      .Number("height", screenHeight)
      .Raw("pixels", JsonList(pixels))
      .Raw("cursor_region",
           JsonInts({cursorX - hot.x, cursorY - hot.y, cursorX - hot.x + 32, cursorY - hot.y + 32,
                     GetRValue(kWindowColour), GetGValue(kWindowColour), GetBValue(kWindowColour)}))
      .Write();
}

TEST(ScreenshotFiles, ActiveWindowOnly_TheWindowFromItsCorner) {
  TColourWindows windows;
  // Moved off the window so the cursor does not fall inside the active-window capture.
  SetCursorPos(5, 5);  // off the window
  ASSERT_TRUE(PumpUntil([] { return CursorShownAt(5, 5); }));
  TScreenshot shot;
  shot.Capture(TScreenshotRequest{true, nullptr, 0});
  SaveShot(shot, "shot_active");
  // Only the window is captured, so the image starts at its top-left corner and has its size.
  EXPECT_EQ(shot.Image()->Width, kWidth);
  EXPECT_EQ(shot.Image()->Height, kHeight);
  TManifest("shot_active")
      .Text("kind", "png")
      .Text("file", "shot_active.png")
      .Number("width", kWidth)
      .Number("height", kHeight)
      .Raw("pixels",
           JsonList({Pixel(0, 0, kWindowColour), Pixel(kWidth - 1, kHeight - 1, kWindowColour),
                     Pixel(kChildX + 50, kChildY + 20, kChildColour),
                     Pixel(kChildX - 1, kChildY + 20, kWindowColour)}))
      .Raw("palette_has", JsonList({JsonInts({0, 128, 255}), JsonInts({0, 200, 0})}))
      .Write();
}

TEST(ScreenshotFiles, Window1001PixelsWide_IhdrWidth1001FromABitmap1004Wide) {
  // 1001 wide, not a multiple of four, so the bitmap's rows get padding.
  TColourWindows windows(1001, 60);
  SetCursorPos(5, 5);
  ASSERT_TRUE(PumpUntil([] { return CursorShownAt(5, 5); }));
  TScreenshot shot;
  shot.Capture(TScreenshotRequest{true, nullptr, 0});
  SaveShot(shot, "shot_1001");
  EXPECT_EQ(shot.Image()->Width, 1001);
  // The bitmap's rows are 1004 pixels, the next multiple of four, while the PNG header must carry
  // the true width 1001.
  EXPECT_EQ(shot.Image()->Stride, 1004);
  TManifest("shot_1001")
      .Text("kind", "png")
      .Text("file", "shot_1001.png")
      .Number("width", 1001)
      .Number("height", 60)
      .Raw("pixels", JsonList({Pixel(1000, 59, kWindowColour), Pixel(0, 59, kWindowColour)}))
      .Write();
}

TEST(ScreenshotFiles, AllWindowsHidden_TheWholeDesktop) {
  const int screenWidth = GetSystemMetrics(SM_CXSCREEN),
            screenHeight = GetSystemMetrics(SM_CYSCREEN);
  {
    TColourWindows windows;
    // Hidden rather than destroyed: the process still has a window, but none of them is visible.
    ShowWindow(windows.Top(), SW_HIDE);
    ASSERT_TRUE(PumpUntil([&] { return !windows.OnScreen(); })) << "the window stays on the screen";
    TScreenshot shot;
    // With no visible window to widen, the capture falls back to the whole desktop.
    shot.Capture(TScreenshotRequest{false, nullptr, 0});
    SaveShot(shot, "shot_hidden");
    EXPECT_EQ(shot.Image()->Width, screenWidth);
    EXPECT_EQ(shot.Image()->Height, screenHeight);
  }
  // The manifest is written after the window is gone; not_pixels lists what must not be in the
  // image.
  TManifest("shot_hidden")
      .Text("kind", "png")
      .Text("file", "shot_hidden.png")
      .Number("width", screenWidth)
      .Number("height", screenHeight)
      .Raw("not_pixels", JsonList({Pixel(kLeft + 150, kTop + 150, kWindowColour)}))
      .Write();
}

TEST(PngFiles, FewColours_ExactInA256EntryPalette) {
  TPixelImage image;
  image.Width = 1001;
  image.Stride = 1004;
  image.Height = 4;
  const std::uint32_t colours[] = {0x123456, 0xFEDCBA, 0x00FF7F};
  for (int y = 0; y < image.Height; ++y) {
    // The stride's padding columns are filled with black, so the palette also holds black though
    // the visible image has three colours.
    for (int x = 0; x < image.Stride; ++x)
      image.Pixels.push_back(x >= image.Width ? 0 : colours[(x / 7 + y) % 3]);
  }
  const std::vector<std::uint8_t> png = EncodeScreenshotPng(image);
  ASSERT_TRUE(WriteWholeFile(OutputFolder() + "few_colours.png", png.data(), png.size()));
  std::vector<std::string> pixels;
  // x values on both sides of the seven-pixel stripe edges, at the first and last rows.
  for (int x : {0, 6, 7, 14, 500, 1000}) {
    for (int y : {0, 3}) {
      const std::uint32_t c = colours[(x / 7 + y) % 3];
      pixels.push_back(JsonInts({x, y, static_cast<int>(c >> 16), static_cast<int>(c >> 8 & 255),
                                 static_cast<int>(c & 255)}));
    }
  }
  TManifest("few_colours")
      .Text("kind", "png")
      .Text("file", "few_colours.png")
      .Number("width", 1001)
      .Number("height", 4)
      .Raw("pixels", JsonList(pixels))
      .Raw("palette_has", JsonList({JsonInts({0x12, 0x34, 0x56}), JsonInts({0xFE, 0xDC, 0xBA}),
                                    JsonInts({0, 0xFF, 0x7F}), JsonInts({0, 0, 0})}))
      .Number("distinct_colours", 3)
      .Write();
}

TEST(PngFiles, Noise_FullIdatChunksOf262143BytesButTheLast) {
  TPixelImage image;
  image.Width = image.Stride = 800;
  image.Height = 800;
  // A fixed seed, so the file is the same on every run.
  std::mt19937 random(18);
  std::vector<std::uint32_t> colours;
  // 256 random 24-bit colours scattered over 640000 pixels, so the compressed data spans several
  // IDAT chunks.
  for (int i = 0; i < 256; ++i) colours.push_back(random() & 0xFFFFFF);
  for (int i = 0; i < image.Width * image.Height; ++i)
    image.Pixels.push_back(colours[random() % 256]);
  const std::vector<std::uint8_t> png = EncodeScreenshotPng(image);
  ASSERT_TRUE(WriteWholeFile(OutputFolder() + "noise.png", png.data(), png.size()));
  TManifest("noise")
      .Text("kind", "png")
      .Text("file", "noise.png")
      .Number("width", 800)
      .Number("height", 800)
      .Number("min_idat_chunks", 3)
      .Raw("pixels", JsonList({JsonInts({0, 0, static_cast<int>(image.Pixels[0] >> 16),
                                         static_cast<int>(image.Pixels[0] >> 8 & 255),
                                         static_cast<int>(image.Pixels[0] & 255)})}))
      .Write();
}
