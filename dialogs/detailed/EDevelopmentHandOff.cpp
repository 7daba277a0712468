/*
 * Fills the fixed-layout message for a call stack row and names the mailslot it goes to. Text
 * fields are zero-padded and cut so a terminator always remains; the line and its offset are
 * parsed leniently from the line column's text.
 */
#include "dialogs/detailed/EDevelopmentHandOff.h"

#include <algorithm>
#include <cstring>

namespace {

void CopyField(char (&field)[kHandOffTextSize], std::string_view text) {
  // The whole field is zeroed first and at most 89 bytes are copied, so its last byte is always 0.
  std::memset(field, 0, sizeof field);
  std::memcpy(field, text.data(), std::min(text.size(), sizeof field - 1));
}

// The number of the decimal digits at the start of `text`; `fallback` when
// there are none.
std::int32_t LeadingNumber(std::string_view text, std::int32_t fallback) {
  std::int64_t value = 0;
  std::size_t digits = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    // Clamping at every step keeps value from overflowing: "99999999999" gives 2147483647.
    value = std::min<std::int64_t>(value * 10 + (c - '0'), INT32_MAX);
    ++digits;
  }
  return digits ? static_cast<std::int32_t>(value) : fallback;
}

}  // namespace

TDevelopmentMessage DevelopmentMessage(const TRowLocation& location, std::string_view lineText) {
  TDevelopmentMessage message{};
  CopyField(message.Reserved, "");
  CopyField(message.Unit, location.Unit);
  CopyField(message.Class, location.Class);
  CopyField(message.Procedure, location.Procedure);
  message.Line = LeadingNumber(lineText, 0);
  const std::size_t bracket = lineText.find('[');
  // The offset is read after the first '[': "120[4]" gives 4, while "120" or "120[]" gives -1.
  message.LineOffset =
      bracket == std::string_view::npos ? -1 : LeadingNumber(lineText.substr(bracket + 1), -1);
  message.BuildLow = location.BuildLow;
  message.BuildHigh = location.BuildHigh;
  return message;
}

std::string DevelopmentMailslotName(std::uint32_t processId) {
  return "\\\\.\\mailslot\\ZuderaDod" + std::to_string(processId);
}
