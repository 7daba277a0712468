/*
 * Builds the mailto address of a shell mail and the command line that carries it. Texts are
 * percent-encoded byte by byte, and EncodedLength predicts each byte's cost (1 or 3). That lets
 * ShellMailAddress measure the address frame and the body before building, then cut the body to
 * fit the limit and add a note naming the log file.
 */
#include "delivery/mailclient/EMailClientMailto.h"

#include "delivery/common/ESocketsMail.h"

namespace {

constexpr std::string_view kBodySeparator = "\r\n\r\n\r\n";

bool KeptAsIs(unsigned char c) {
  // Bytes of 0x80 and above pass unencoded.
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c >= 0x80;
}

std::size_t EncodedLength(unsigned char c) {
  return KeptAsIs(c) ? 1 : 3;
}

std::size_t EncodedLength(std::string_view text) {
  std::size_t length = 0;
  for (const char c : text) length += EncodedLength(static_cast<unsigned char>(c));
  return length;
}

// The longest start of `body` whose encoding fits into `budget` characters,
// not ending between a CR and its LF.
std::string_view BodyStartWithin(std::string_view body, std::size_t budget) {
  std::size_t used = 0, kept = 0;
  while (kept < body.size()) {
    const std::size_t next = EncodedLength(static_cast<unsigned char>(body[kept]));
    // With a budget of 5 and body "a b": "a" costs 1, the space 3 and "b" 1, so all three fit
    // exactly.
    if (used + next > budget) break;
    used += next;
    ++kept;
  }
  // Stepping back one byte keeps the CR with its LF and never exceeds the budget.
  if (kept > 0 && kept < body.size() && body[kept - 1] == '\r' && body[kept] == '\n') --kept;
  return body.substr(0, kept);
}

}  // namespace

std::string MailtoEncode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(EncodedLength(text));
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (KeptAsIs(byte)) {
      out += c;
    } else {
      out += '%';
      // The high nibble comes first: a space (0x20) becomes "%20".
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0F];
    }
  }
  return out;
}

std::string MailtoAddress(std::string_view recipients, std::string_view subject,
                          std::string_view body) {
  std::string address = "mailto:";
  bool first = true;
  for (const std::string& recipient : SplitRecipients(recipients)) {
    if (!first) address += ',';
    address += MailtoEncode(recipient);
    first = false;
  }
  address += "?Subject=";
  address += MailtoEncode(subject);
  address += "&Body=";
  address += MailtoEncode(body);
  return address;
}

std::string MailtoCutNote(std::string_view logFileName) {
  if (logFileName.empty()) return "\r\n[...] The whole report is in the log file.";
  return "\r\n[...] The whole report is in " + std::string(logFileName) + ".";
}

std::string ShellMailAddress(const TShellMail& mail, std::size_t limit) {
  const std::string body = mail.Body + std::string(kBodySeparator) + mail.ReportText;
  // The frame is the whole address with an empty body, ending in "&Body=".
  const std::size_t frame = MailtoAddress(mail.Recipients, mail.Subject, {}).size();
  if (frame + EncodedLength(body) <= limit)
    return MailtoAddress(mail.Recipients, mail.Subject, body);
  const std::string note = MailtoCutNote(mail.LogFileName);
  const std::size_t taken = frame + EncodedLength(note);
  // With a limit of 2000, a frame of 60 and a note that encodes to 80, the budget is 1860. When
  // the frame and note alone reach the limit, the budget is 0 and only the note remains.
  const std::size_t budget = taken < limit ? limit - taken : 0;
  return MailtoAddress(mail.Recipients, mail.Subject,
                       std::string(BodyStartWithin(body, budget)) + note);
}

std::string MailtoCommandLine(std::string_view command, std::string_view address) {
  std::string out;
  for (std::size_t i = 0; i < command.size(); ++i) {
    // Only "%1" is replaced; a lone "%" or "%2" is copied as it is. The address goes in without
    // added quotes, once per occurrence.
    if (command[i] == '%' && i + 1 < command.size() && command[i + 1] == '1') {
      out += address;
      // Skips the "1" of the pair.
      ++i;
    } else {
      out += command[i];
    }
  }
  return out;
}
