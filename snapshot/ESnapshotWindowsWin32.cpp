/*
 * Answers the header's Win32 queries by walking the top-level windows with EnumWindows, keeping
 * only those of one process ID and handing each to a visitor whose answer decides whether the walk
 * goes on. TLiveWindowFacts gives QualifiesAsMainWindow live answers about a window, and
 * ProcessWindowsRect gathers rectangles for BoundingRect, so the decisions themselves stay pure
 * functions. CopyTextToClipboard stands apart and only touches the clipboard.
 */
#include <windows.h>

#include <cstring>
#include <functional>

#include "snapshot/ESnapshotWindows.h"

namespace {

HWND AsHandle(TWindow window) {
  return static_cast<HWND>(window);
}

class TLiveWindowFacts final : public TWindowFacts {
 public:
  bool Visible(TWindow window) const override { return IsWindowVisible(AsHandle(window)); }
  TWindowRect Rect(TWindow window) const override {
    RECT rect;
    // A failed query gives the default of four -1 values, whose width is zero, so BoundingRect
    // leaves it out.
    if (!GetWindowRect(AsHandle(window), &rect)) return {};
    return {rect.left, rect.top, rect.right, rect.bottom};
  }
  bool IsToolWindow(TWindow window) const override {
    return (GetWindowLongA(AsHandle(window), GWL_EXSTYLE) & WS_EX_TOOLWINDOW) != 0;
  }
  bool IsAppWindow(TWindow window) const override {
    return (GetWindowLongA(AsHandle(window), GWL_EXSTYLE) & WS_EX_APPWINDOW) != 0;
  }
  TWindow Owner(TWindow window) const override { return GetWindow(AsHandle(window), GW_OWNER); }
  TWindow Desktop() const override { return GetDesktopWindow(); }
  std::string ClassName(TWindow window) const override {
    char name[256];
    const int length = GetClassNameA(AsHandle(window), name, sizeof name);
    // GetClassNameA answers 0 on failure, which gives an empty name; longer names are cut to fit
    // the 256-byte buffer.
    return std::string(name, length > 0 ? length : 0);
  }
};

struct TWindowWalk {
  DWORD ProcessId;
  const std::function<bool(HWND)>& Visit;
};

BOOL CALLBACK VisitWindow(HWND window, LPARAM parameter) {
  const auto& walk = *reinterpret_cast<const TWindowWalk*>(parameter);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  // Windows of other processes answer TRUE so EnumWindows goes on; for this process's windows, the
  // visitor answering false ends the walk.
  return owner != walk.ProcessId || walk.Visit(window);
}

// Calls `visit` for each top-level window of the process until it answers
// false.
void ForEachWindowOf(DWORD processId, const std::function<bool(HWND)>& visit) {
  const TWindowWalk walk{processId, visit};
  EnumWindows(VisitWindow, reinterpret_cast<LPARAM>(&walk));
}

}  // namespace

TWindow MainWindowOf(std::uint32_t processId) {
  const TLiveWindowFacts facts;
  TWindow found = nullptr;
  ForEachWindowOf(processId, [&](HWND window) {
    if (QualifiesAsMainWindow(window, facts)) found = window;
    // False once a window qualified, so the walk stops at the first one.
    return found == nullptr;
  });
  return found;
}

TWindowRect ProcessWindowsRect(std::uint32_t processId) {
  const TLiveWindowFacts facts;
  std::vector<TWindowRect> rects;
  ForEachWindowOf(processId, [&](HWND window) {
    if (facts.Visible(window)) rects.push_back(facts.Rect(window));
    return true;
  });
  return BoundingRect(rects);
}

std::vector<TWindow> SnapshotProcessWindows() {
  std::vector<TWindow> windows;
  ForEachWindowOf(GetCurrentProcessId(), [&](HWND window) {
    windows.push_back(window);
    return true;
  });
  return windows;
}

bool CopyTextToClipboard(std::string_view text) {
  if (!OpenClipboard(nullptr)) return false;
  bool placed = false;
  if (EmptyClipboard()) {
    if (HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1)) {
      if (auto* bytes = static_cast<char*>(GlobalLock(memory))) {
        std::memcpy(bytes, text.data(), text.size());
        // The string_view need not end in a NUL, so CF_TEXT's terminator is written here; the +1
        // of the allocation makes room for it.
        bytes[text.size()] = '\0';
        GlobalUnlock(memory);
        placed = SetClipboardData(CF_TEXT, memory) != nullptr;
      }
      if (!placed) GlobalFree(memory);  // the clipboard owns it only once placed
    }
  }
  CloseClipboard();
  return placed;
}
