/*
 * Formats engine warnings as single debugger output lines carrying the code's name, the address in
 * eight hex digits and the message in quotes.
 */
#include "exceptionlog/ExceptionLogWarnings.h"

#include <windows.h>

#include <cstdio>
#include <iterator>

void DebugLine(const std::string& text) {
  OutputDebugStringA(text.c_str());
}

const char* ErrorCodeName(TZuderaDodErrorCode code) {
  static const char* const kNames[] = {
      "eeNone",           "eeShowError",       "eeLogError",
      "eeEmailMAPIError", "eeEmailShellError", "eeEmailSMTPError",
      "eeWebHTTPError",   "eeWebHTTPSError",   "eeWebFTPError",
      "eeWebTrakerError",
  };
  // Codes past the table fall back to "eeNone".
  return code < std::size(kNames) ? kNames[code] : "eeNone";
}

void Warn(TZuderaDodErrorCode code, const std::string& section, const std::string& message,
          TAddress address) {
  // For example, section "SMTP" with an empty message gives "General 'SMTP' error.", and with a
  // message gives "[SMTP] message".
  WarnText(code,
           message.empty() ? "General '" + section + "' error." : "[" + section + "] " + message,
           address);
}

void WarnText(TZuderaDodErrorCode code, const std::string& text, TAddress address) {
  char line[96];
  // The address is cut to 32 bits for the %08X field.
  std::snprintf(line, sizeof line, "[WARNING] - Code: %s - Address: %08X - Message: \"",
                ErrorCodeName(code), static_cast<unsigned>(address));
  DebugLine(line + text + "\"");
}
