/*
 * Finds a process's dialog windows by polling EnumWindows, snapshots each one and its direct
 * children into SeenDialog records, and drives them by posting clicks, characters and key presses.
 * Text is read with SendMessageTimeout, so a hung owner thread holds the caller back at most five
 * seconds per read. Controls that answer by writing through a pointer get memory lent in their own
 * process by TRemoteBuffer: the request is written there, the message is sent with that address,
 * and the answer is read back. Posted input returns before the target handles it, so callers pair
 * it with the wait functions.
 */
#include "tools/window_capture/DialogWindows.h"

#include <commctrl.h>

#include <algorithm>

namespace {

// Text longer than the 2048-byte buffer comes back cut short; when the window does not answer in
// time, the zeroed buffer yields an empty string.
std::string TextOf(HWND window) {
  char text[2048] = {};
  // WM_GETTEXT is answered across threads and processes.
  SendMessageTimeoutA(window, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text),
                      SMTO_ABORTIFHUNG, 5000, nullptr);
  return text;
}

// Travels through EnumWindows' LPARAM; `found` stays null until a window matches.
struct FindRequest {
  DWORD processId;
  const std::string* caption;
  HWND found;
};

// Returning FALSE stops the enumeration at the first match. A processId of 0 accepts any process,
// and the caption must match exactly.
BOOL CALLBACK FindTopLevel(HWND window, LPARAM parameter) {
  auto& request = *reinterpret_cast<FindRequest*>(parameter);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if ((request.processId && process != request.processId) || !IsWindowVisible(window)) {
    return TRUE;
  }
  char className[64] = {};
  GetClassNameA(window, className, sizeof className);
  if (std::string(className) != "#32770" || TextOf(window) != *request.caption) return TRUE;
  request.found = window;
  return FALSE;
}

// EnumChildWindows visits every descendant, so the parent check keeps only direct children of the
// dialog and skips controls nested inside another child window.
BOOL CALLBACK CollectChild(HWND child, LPARAM parameter) {
  auto& dialog = *reinterpret_cast<SeenDialog*>(parameter);
  if (GetParent(child) != dialog.window) return TRUE;
  SeenControl control;
  control.id = GetDlgCtrlID(child);
  char className[64] = {};
  GetClassNameA(child, className, sizeof className);
  control.className = className;
  control.text = TextOf(child);
  control.visible = IsWindowVisible(child) != FALSE;
  control.enabled = IsWindowEnabled(child) != FALSE;
  // The low four bits of a button's style give its type. The class check is needed because other
  // control classes use those bits for styles of their own.
  control.defaultButton = (GetWindowLongA(child, GWL_STYLE) & 0x0F) == BS_DEFPUSHBUTTON &&
                          control.className == "Button";
  GetWindowRect(child, &control.rect);
  // GetWindowRect gives screen coordinates; the RECT is passed as two POINTs so both corners map
  // into the dialog's client area.
  MapWindowPoints(nullptr, dialog.window, reinterpret_cast<POINT*>(&control.rect), 2);
  dialog.controls.push_back(control);
  return TRUE;
}

}  // namespace

// Returns the first control with this id, or null. The pointer points into `controls` and is
// invalid once that vector changes.
const SeenControl* SeenDialog::Control(int id) const {
  const auto at = std::find_if(controls.begin(), controls.end(),
                               [id](const SeenControl& c) { return c.id == id; });
  return at == controls.end() ? nullptr : &*at;
}

std::vector<int> SeenDialog::VisibleIds() const {
  std::vector<int> ids;
  for (const SeenControl& c : controls) {
    if (c.visible) ids.push_back(c.id);
  }
  return ids;
}

// Polls every 50 ms. The do-while searches at least once, even for 0 ms. The unsigned difference
// of tick counts stays right when GetTickCount wraps around.
HWND WaitForDialog(DWORD processId, const std::string& caption, DWORD milliseconds) {
  const DWORD start = GetTickCount();
  do {
    FindRequest request{processId, &caption, nullptr};
    EnumWindows(&FindTopLevel, reinterpret_cast<LPARAM>(&request));
    if (request.found) return request.found;
    Sleep(50);
  } while (GetTickCount() - start < milliseconds);
  return nullptr;
}

// A window that is destroyed or only hidden counts as gone; one already gone returns true without
// waiting.
bool WaitUntilGone(HWND window, DWORD milliseconds) {
  const DWORD start = GetTickCount();
  while (IsWindow(window) && IsWindowVisible(window)) {
    if (GetTickCount() - start >= milliseconds) return false;
    Sleep(50);
  }
  return true;
}

bool WaitUntilDrawn(HWND window, DWORD milliseconds) {
  DWORD_PTR ignored = 0;
  if (!SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, milliseconds, &ignored)) {
    return false;
  }
  return RedrawWindow(window, nullptr, nullptr,
                      RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW |
                          RDW_ERASENOW) != FALSE;
}

// The controls keep the order in which EnumChildWindows reports them.
SeenDialog ReadDialog(HWND window) {
  SeenDialog dialog;
  dialog.window = window;
  dialog.caption = TextOf(window);
  GetWindowRect(window, &dialog.windowRect);
  GetClientRect(window, &dialog.clientRect);
  EnumChildWindows(window, &CollectChild, reinterpret_cast<LPARAM>(&dialog));
  return dialog;
}

void PaintNow(HWND window) {
  RedrawWindow(window, nullptr, nullptr,
               RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

// One byte more than the length leaves room for the terminator, and the resize to the copied count
// drops it. If the length query times out, length stays 0 and the result is empty.
std::string WindowText(HWND window) {
  DWORD_PTR length = 0;
  SendMessageTimeoutA(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &length);
  std::string text(length + 1, '\0');
  DWORD_PTR copied = 0;
  SendMessageTimeoutA(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                      SMTO_ABORTIFHUNG, 5000, &copied);
  text.resize(copied);
  return text;
}

namespace {

// Memory lent in another window's process for the window to write into.
class TRemoteBuffer {
 public:
  // When the process cannot be opened or the memory cannot be allocated, Ready() is false, and the
  // destructor releases only what was obtained.
  TRemoteBuffer(HWND window, std::size_t size) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    process_ =
        OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, process);
    if (process_) address_ = VirtualAllocEx(process_, nullptr, size, MEM_COMMIT, PAGE_READWRITE);
  }
  ~TRemoteBuffer() {
    if (address_) VirtualFreeEx(process_, address_, 0, MEM_RELEASE);
    if (process_) CloseHandle(process_);
  }
  TRemoteBuffer(const TRemoteBuffer&) = delete;
  TRemoteBuffer& operator=(const TRemoteBuffer&) = delete;

  bool Ready() const { return address_ != nullptr; }
  // The address is valid only in the other process. Here it is only handed to messages and to the
  // process-memory calls, never dereferenced.
  char* At(std::size_t offset = 0) const { return static_cast<char*>(address_) + offset; }
  bool Write(std::size_t offset, const void* data, std::size_t size) const {
    return WriteProcessMemory(process_, At(offset), data, size, nullptr) != FALSE;
  }
  bool Read(std::size_t offset, void* data, std::size_t size) const {
    return ReadProcessMemory(process_, At(offset), data, size, nullptr) != FALSE;
  }

 private:
  HANDLE process_ = nullptr;
  void* address_ = nullptr;
};

// Per-cell text limit including the terminator; the control cuts longer cell text.
constexpr std::size_t kCellTextSize = 512;

}  // namespace

// `left` is preset because LVM_GETITEMRECT reads the part asked for from rect.left. An all-zero
// rectangle comes back when the memory cannot be lent or written.
RECT ControlItemRect(HWND control, UINT message, WPARAM index, LONG left) {
  RECT rect{left, 0, 0, 0};
  TRemoteBuffer buffer(control, sizeof rect);
  if (!buffer.Ready() || !buffer.Write(0, &rect, sizeof rect)) return {};
  SendMessageA(control, message, index, reinterpret_cast<LPARAM>(buffer.At()));
  buffer.Read(0, &rect, sizeof rect);
  return rect;
}

std::vector<std::vector<std::string>> ListViewCells(HWND list) {
  std::vector<std::vector<std::string>> cells;
  HWND header = reinterpret_cast<HWND>(SendMessageA(list, LVM_GETHEADER, 0, 0));
  const int columns = static_cast<int>(SendMessageA(header, HDM_GETITEMCOUNT, 0, 0));
  const int rows = static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
  // Layout in the list's process: the LVITEMA at offset 0, its text area right after it, which
  // pszText points to.
  TRemoteBuffer buffer(list, sizeof(LVITEMA) + kCellTextSize);
  if (!buffer.Ready()) return cells;
  for (int row = 0; row < rows; ++row) {
    std::vector<std::string> texts;
    for (int column = 0; column < columns; ++column) {
      LVITEMA item{};
      item.iSubItem = column;
      item.pszText = buffer.At(sizeof item);
      item.cchTextMax = kCellTextSize;
      char text[kCellTextSize] = {};
      buffer.Write(0, &item, sizeof item);
      buffer.Write(sizeof item, text, 1);
      SendMessageA(list, LVM_GETITEMTEXTA, row, reinterpret_cast<LPARAM>(buffer.At()));
      // One byte less than the buffer is read, so text[511] stays zero and the string always ends
      // inside it.
      buffer.Read(sizeof item, text, sizeof text - 1);
      texts.push_back(text);
    }
    cells.push_back(texts);
  }
  return cells;
}

// Both messages are posted, so this returns before the window handles the click; the queue keeps
// the down before the up.
void ClickAt(HWND window, POINT point) {
  PostMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(point.x, point.y));
  PostMessageA(window, WM_LBUTTONUP, 0, MAKELPARAM(point.x, point.y));
}

void ClickButton(HWND dialog, int id) {
  PostMessageA(GetDlgItem(dialog, id), BM_CLICK, 0, 0);
}

void TypeInto(HWND control, const std::string& text) {
  // lParam 1 is a repeat count of one. The cast keeps bytes above 127 from turning into negative
  // values.
  for (char c : text) PostMessageA(control, WM_CHAR, static_cast<unsigned char>(c), 1);
}

void PressKey(HWND control, WPARAM virtualKey) {
  const LPARAM scan = static_cast<LPARAM>(MapVirtualKeyA(static_cast<UINT>(virtualKey), 0)) << 16;
  PostMessageA(control, WM_KEYDOWN, virtualKey, scan | 1);
  // The key-up lParam has repeat count 1, the scan code in bits 16–23, and bits 30 and 31 set to
  // mark the key as previously down and now released.
  PostMessageA(control, WM_KEYUP, virtualKey, scan | 1 | (3u << 30));
}

std::string ScreenshotPath(const std::string& name) {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, sizeof path);
  std::string folder = path;
  // The folder sits beside the running executable. A failed CreateDirectoryA, for example when the
  // folder already exists, is ignored.
  folder = folder.substr(0, folder.find_last_of("\\/") + 1) + "screenshots";
  CreateDirectoryA(folder.c_str(), nullptr);
  return folder + "\\" + name + ".png";
}
