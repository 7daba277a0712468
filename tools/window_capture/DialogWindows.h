// Reads the live dialog windows of a process from another thread or
// process, as a person sees them, and answers them: buttons clicked, keys
// and text typed. Pictures of them go under the build tree.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

struct SeenControl {
  int id = 0;
  std::string className;
  std::string text;
  bool visible = false;
  bool enabled = false;
  bool defaultButton = false;
  RECT rect{};  // in the dialog's client coordinates
};

struct SeenDialog {
  HWND window = nullptr;
  std::string caption;
  RECT windowRect{};
  RECT clientRect{};
  std::vector<SeenControl> controls;

  const SeenControl* Control(int id) const;
  // The visible controls' ids, in child order.
  std::vector<int> VisibleIds() const;
};

// The first visible top-level dialog window (class "#32770") of the process
// (0: of any process) captioned `caption`, waited for up to `milliseconds`;
// null when none came.
HWND WaitForDialog(DWORD processId, const std::string& caption, DWORD milliseconds = 60000);
// True once `window` is gone, waited for up to `milliseconds`.
bool WaitUntilGone(HWND window, DWORD milliseconds = 60000);
// Returns once the window's thread has finished setting the window up (it
// answers a message, which it does from its message loop) and the window
// and its controls have painted (sent WM_PAINT, answered before this
// returns); false when the thread did not answer within `milliseconds`.
bool WaitUntilDrawn(HWND window, DWORD milliseconds = 60000);
SeenDialog ReadDialog(HWND window);
// Has the window, its frame and its children painted before it returns: the
// thread that owns them paints them while this waits (also across
// processes).
void PaintNow(HWND window);
// A window's whole text (WM_GETTEXT after WM_GETTEXTLENGTH), also of another
// process's window.
std::string WindowText(HWND window);

// What a control of any process answers to `message` about item `index`
// when the answer is a rectangle it writes into memory it is given (the
// memory lent in the control's process, as screen readers do):
// TCM_GETITEMRECT, LVM_GETITEMRECT (`left` carries the part asked for).
RECT ControlItemRect(HWND control, UINT message, WPARAM index, LONG left = 0);
// Every cell of a list view of any process, row by row, through
// LVM_GETITEMTEXT.
std::vector<std::vector<std::string>> ListViewCells(HWND list);

void ClickButton(HWND dialog, int id);
// A left click at `point` of the window's client area, posted.
void ClickAt(HWND window, POINT point);
// Types `text` into the control as key presses of characters.
void TypeInto(HWND control, const std::string& text);
// A key press (down and up) sent to the control, as the keyboard would.
void PressKey(HWND control, WPARAM virtualKey);

// build/bin/screenshots/<name>.png, the folder made when missing.
std::string ScreenshotPath(const std::string& name);
