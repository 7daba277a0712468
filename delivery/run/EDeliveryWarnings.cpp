/*
 * Keeps the process-wide last delivery warning under a mutex and writes each warning as a debugger
 * line. It shows boxes only for the delivery codes, and only once NoteProgressWindowOpened has set
 * a flag; nothing here resets that flag.
 */
#include "delivery/run/EDeliveryWarnings.h"

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <mutex>

#include "options/ECoreOptions.h"

namespace {

constexpr UINT kBoxStyle = MB_OK | MB_TASKMODAL | MB_TOPMOST | MB_SERVICE_NOTIFICATION;

std::atomic<bool> progressWindowOpened{false};
std::mutex warningLock;
std::string lastWarning;

// The range test relies on the declared order of the error codes between these two.
bool ShownInBox(TZuderaDodErrorCode code) {
  return code >= eeEmailSMTPError && code <= eeWebTrakerError;
}

}  // namespace

void RecordDeliveryWarning(TZuderaDodErrorCode code, const std::string& text, TAddress address) {
  {
    std::lock_guard guard(warningLock);
    lastWarning = text;
  }
  // snprintf cuts the prefix at 95 characters if a code name is very long; the warning text itself
  // is appended afterwards and is never cut.
  char line[96];
  std::snprintf(line, sizeof line, "[WARNING] - Code: %s - Address: %08X - Message: \"",
                ErrorCodeName(code), static_cast<unsigned>(address));
  OutputDebugStringA((line + text + "\"").c_str());
  // The atomic flag lets any thread open the box without taking warningLock.
  if (ShownInBox(code) && progressWindowOpened.load()) {
    MessageBoxA(nullptr, text.c_str(), "Error.", kBoxStyle | MB_ICONERROR);
  }
}

std::string LastDeliveryWarning() {
  std::lock_guard guard(warningLock);
  return lastWarning;
}

void ClearDeliveryWarning() {
  std::lock_guard guard(warningLock);
  lastWarning.clear();
}

void NoteProgressWindowOpened() {
  progressWindowOpened = true;
}

void ShowOutcomeBox(const TDovaroModuleOptions& options, TTextId textId, bool error) {
  const std::string text = options.Text(textId);
  const std::string caption = options.Text(TTextId::InformationCaption);
  MessageBoxA(nullptr, text.c_str(), caption.c_str(),
              kBoxStyle | (error ? MB_ICONERROR : MB_ICONINFORMATION));
}
