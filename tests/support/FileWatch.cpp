/*
 * The folder's change watch is set up before the file is first read, and the read is repeated
 * after each signalled change until the predicate holds or the deadline passes.
 */
#include "tests/support/FileWatch.h"

#include <windows.h>

#include "tests/support/TempFolder.h"

std::optional<std::string> FileOnceItHolds(const std::string& path,
                                           const std::function<bool(const std::string&)>& holds,
                                           unsigned long milliseconds) {
  // For a bare file name, find_last_of gives npos, and npos + 1 wraps to 0, so the folder string
  // is empty.
  const std::string folder = path.substr(0, path.find_last_of("\\/") + 1);
  // Made before the first read, so that no change after it goes unseen.
  const HANDLE change = FindFirstChangeNotificationA(
      folder.c_str(), FALSE,
      FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE);
  if (change == INVALID_HANDLE_VALUE) return std::nullopt;
  const ULONGLONG end = GetTickCount64() + milliseconds;
  std::optional<std::string> result;
  for (;;) {
    std::string text = ReadFileBytes(path);
    if (holds(text)) {
      result = std::move(text);
      break;
    }
    const ULONGLONG now = GetTickCount64();
    if (now >= end) break;
    // On a timeout the loop goes back to read once more, and the deadline check then ends it.
    // After a signal, FindNextChangeNotification re-arms the handle for the next change.
    if (WaitForSingleObject(change, static_cast<DWORD>(end - now)) != WAIT_OBJECT_0) continue;
    FindNextChangeNotification(change);
  }
  FindCloseChangeNotification(change);
  return result;
}
