// The send progress window in the engine's own look, opened in this process
// on its own thread as a foreground delivery opens it: the caption band and
// the frame read from the screen, active and then inactive. Its picture goes
// to build/bin/screenshots/.
#include <windows.h>

#include <gtest/gtest.h>

#include "delivery/run/EDeliveryProgress.h"
#include "dialogs/EOwnLook.h"
#include "exceptionlog/DeliveryHost.h"
#include "options/ECoreOptionFlags.h"
#include "options/ECoreOptions.h"
#include "tests/support/ScreenPixels.h"
#include "tests/support/WaitFor.h"
#include "tools/window_capture/DialogWindows.h"
#include "tools/window_capture/WindowCapture.h"

namespace {

// Nothing is delivered: the window only needs its thread counted as one of
// the engine's.
class TQuietHost final : public IDeliveryHost {
 public:
  void LockHandling() override {}
  void UnlockHandling() override {}
  void ExcludeThread(std::uint32_t, bool) override {}
  void HandlingEnded() override {}
  void FireAction(const TDovaroExceptionRecord&, int, bool&) override {}
  void FireError(const TDovaroExceptionRecord&, int, bool&) override {}
  void FireList(TListEvent, TDovaroExceptionRecord&, std::vector<std::string>&) override {}
  void CheckCrashBurst() override {}
  void DeleteTemporaryFiles() override {}
  void DropKeptStack() override {}
  void ApplyTerminateRequest() override {}
};

constexpr char kSendCaption[] = "Send.";

}  // namespace

TEST(SendProgressWindow, OwnLook_TheFirstCaptionStripeAndTheFrameActiveThenInactive) {
  TDovaroModuleOptions options;
  options.SetDialogFlags(
      static_cast<std::uint16_t>((options.DialogFlags() | DlgOwnLook) & ~DlgTopMost));
  TQuietHost host;
  TSendProgressWindow progress(options, host);
  TProgressRequest request;
  request.Wanted = true;
  RECT area{};
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
  request.Place.Left = area.left;
  request.Place.Top = area.top;
  request.Place.Right = area.right;
  request.Place.Bottom = area.bottom;
  progress.Show(request);  // returns once the window has the focus
  ASSERT_TRUE(progress.IsOpen());
  HWND window = WaitForDialog(GetCurrentProcessId(), kSendCaption);
  ASSERT_NE(window, nullptr);

  const TFrameGeometry g = FrameGeometry(window);
  EXPECT_EQ(g.CaptionBottom - g.Window.top - g.Frame, GetSystemMetrics(SM_CYSMCAPTION))
      << "the small caption";
  const int x = g.Window.right - g.Frame - 3;  // the band's right end: no caption text there
  const int y = g.Window.top + g.Frame;        // its first stripe
  const POINT frame{g.Window.left, g.Window.top + (g.Window.bottom - g.Window.top) / 2};
  const TOwnLookColours active = OwnLookColours(true);
  const TOwnLookColours inactive = OwnLookColours(false);
  EXPECT_TRUE(WaitFor([&] { return ScreenPixel(x, y) == active.FirstStripe; }))
      << std::hex << ScreenPixel(x, y);
  EXPECT_EQ(ScreenPixel(frame.x, frame.y), active.FrameLine);
  EXPECT_TRUE(SaveWindowPng(window, ScreenshotPath("send-progress-own-look")));

  // Another window of the process, opened after the progress window, takes
  // the focus and stays in front.
  HWND other = CreateWindowA("STATIC", "another window", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                             200, 100, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  SetForegroundWindow(other);
  EXPECT_TRUE(WaitFor([&] { return ScreenPixel(x, y) == inactive.FirstStripe; }))
      << std::hex << ScreenPixel(x, y);
  EXPECT_EQ(ScreenPixel(frame.x, frame.y), inactive.FrameLine);
  DestroyWindow(other);
  progress.Close();
  EXPECT_TRUE(WaitUntilGone(window));
}
