// The mailslot and the development environment's window, from the system.
#include <windows.h>

#include "dialogs/detailed/EDevelopmentHandOff.h"
#include "snapshot/ESnapshotProcesses.h"

namespace {

constexpr char kDevelopmentWindowClass[] = "TAppBuilder";

struct TWindowSearch {
  DWORD ProcessId;
  bool Found;
};

// Keeps the enumeration going (TRUE) until a window of the process has the class, then stops it
// with FALSE.
BOOL CALLBACK FindDevelopmentWindow(HWND window, LPARAM parameter) {
  auto& search = *reinterpret_cast<TWindowSearch*>(parameter);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process != search.ProcessId) return TRUE;
  char className[64] = {};
  GetClassNameA(window, className, sizeof className);
  if (lstrcmpA(className, kDevelopmentWindowClass) != 0) return TRUE;
  search.Found = true;
  return FALSE;
}

}  // namespace

std::uint32_t DevelopmentEnvironmentOf(std::uint32_t processId) {
  // Id 0 is not searched; the result is the id itself or 0.
  if (processId == 0) return 0;
  TWindowSearch search{processId, false};
  EnumWindows(&FindDevelopmentWindow, reinterpret_cast<LPARAM>(&search));
  return search.Found ? processId : 0;
}

bool HandOffToDevelopment(const TRowLocation& location, std::string_view lineText) {
  const std::uint32_t environment = DevelopmentEnvironmentOf(ParentProcessId());
  // Only a found environment is allowed to take the foreground.
  if (environment) AllowSetForegroundWindow(environment);
  const TDevelopmentMessage message = DevelopmentMessage(location, lineText);
  // With no environment the slot name ends in "0"; OPEN_EXISTING fails unless some reader has
  // created the slot, and the call then returns false.
  HANDLE slot =
      CreateFileA(DevelopmentMailslotName(environment).c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (slot == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  // Sent only when all 376 bytes went in one write; the handle is closed either way.
  const bool sent =
      WriteFile(slot, &message, sizeof message, &written, nullptr) && written == sizeof message;
  CloseHandle(slot);
  return sent;
}
