// The mail as the SMTP road writes it: the sender's texts, the recipients,
// the MIME body with its parts, and the message text made safe for the DATA
// phase.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "delivery/common/ESocketsMail.h"
#include "codecs/EBase64.h"

namespace {

// Copied into a std::string so it can be joined with + below.
const std::string kBoundary(kMimeBoundary);

// Splits on CRLF only, so a lone LF stays inside a line. Text ending in CRLF gives a final empty
// line, and empty text gives one empty line.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (auto end = text.find("\r\n"); end != std::string::npos; end = text.find("\r\n", start)) {
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  lines.push_back(text.substr(start));
  return lines;
}

// Fixed values, so the message text can be compared byte for byte; TickCount becomes the left part
// of the Message-ID.
TMailHeaders Headers() {
  TMailHeaders headers;
  headers.Date = "Tue, 9 Dec 2008 14:05:03 +0100";
  headers.From = "\"Ann\" <ann@example.org>";
  headers.Subject = "Bug report";
  headers.Recipient = "support@example.org";
  headers.TickCount = 123456;
  headers.Charset = "windows-1252";
  return headers;
}

}  // namespace

TEST(MailSender, FromValueAndEnvelopeSender) {
  struct TRow {
    const char* sender;
    const char* from;
    const char* envelope;
  };
  // A bare address gets the name quoted in front and is wrapped in angle brackets. CR and LF
  // inside the sender turn into a space within the brackets, and the envelope is what the brackets
  // hold.
  const TRow rows[] = {
      {"ann@example.org", "\"Ann\" <ann@example.org>", "ann@example.org"},
      // A name and an address in angle brackets: the From value as it is; the
      // envelope is the address alone, not "Ann <a@b>".
      {"Ann <ann@example.org>", "Ann <ann@example.org>", "ann@example.org"},
      {"\"Ann R.\" <ann@example.org>", "\"Ann R.\" <ann@example.org>", "ann@example.org"},
      {"ann@example.org\r\nBcc: x@y", "\"Ann\" <ann@example.org Bcc: x@y>",
       "ann@example.org Bcc: x@y"},
  };
  for (const TRow& row : rows) {
    const std::string from = FromHeaderValue(row.sender, "Ann");
    EXPECT_EQ(from, row.from) << row.sender;
    EXPECT_EQ(EnvelopeSender(from), row.envelope) << row.sender;
  }
  // The run of CR, LF, tab and 0x01 between "a" and "z" leaves a single space.
  EXPECT_EQ(CleanHeaderText("a\r\n\t\x01z"), "a z");
}

TEST(MailRecipients, SplitTrimmedAndChecked) {
  // Splits on ";" and ",", trims the spaces and drops empty pieces.
  EXPECT_EQ(SplitRecipients(" a@b.org; c@d.org ,"),
            (std::vector<std::string>{"a@b.org", "c@d.org"}));
  EXPECT_TRUE(SplitRecipients(" ;, ").empty());
  struct TRow {
    const char* recipient;
    bool valid;
  };
  // An empty address is rejected, and so is one with a space, CRLF, angle brackets or DEL (0x7F).
  const TRow rows[] = {
      {"support@example.org", true},   {"", false},      {"a b@example.org", false},
      {"a@b>\r\nRCPT TO:<c@d", false}, {"<a@b>", false}, {"a@b\x7f", false}};
  for (const TRow& row : rows) EXPECT_EQ(ValidRecipient(row.recipient), row.valid) << row.recipient;
}

TEST(MimeBody, TextPartThenOnePartPerExistingNamedFileThenTheClosingBoundary) {
  const std::string bytes(120, 'x');  // 160 Base64 characters: two full lines
  // An attachment with no content (a missing file) or with an empty name gets no part, so only two
  // parts follow the text.
  const std::vector<TMailAttachment> attachments = {
      {"Screenshot.png", "png bytes"},
      {"report.elf", bytes},
      {"missing.txt", std::nullopt},
      {"", std::string("no name")},
  };
  const std::string mime = MimeBody("Hello", attachments, "windows-1252");
  const std::string encoded = Base64Encode(bytes);
  // The 7bit text part carries no charset. ".png" gets image/png and ".elf" gets
  // application/octet-stream. Base64 lines are cut at 80 characters.
  const std::string expected =
      "This is a multi-part message in MIME format\r\n\r\n--" + kBoundary +
      "\r\nContent-Type: text/plain\r\nContent-Transfer-Encoding: 7bit\r\n\r\nHello\r\n"
      "\r\n--" +
      kBoundary +
      "\r\nContent-Type: image/png;\r\n        name=\"Screenshot.png\"\r\n"
      "Content-Transfer-Encoding: base64\r\nContent-Disposition: attachment;\r\n"
      "        filename=\"Screenshot.png\"\r\n\r\n" +
      Base64Encode("png bytes") +
      "\r\n"
      "\r\n--" +
      kBoundary +
      "\r\nContent-Type: application/octet-stream;\r\n        name=\"report.elf\"\r\n"
      "Content-Transfer-Encoding: base64\r\nContent-Disposition: attachment;\r\n"
      "        filename=\"report.elf\"\r\n\r\n" +
      encoded.substr(0, 80) + "\r\n" + encoded.substr(80) +
      "\r\n\r\n"
      "--" +
      kBoundary + "--\r\n";
  EXPECT_EQ(mime, expected);
}

TEST(MimeBody, LoneBreaksBecomeCrLfAndEightBitOrLongTextGoesQuotedPrintable) {
  // A lone LF or a lone CR each become CRLF, and an existing CRLF is not doubled.
  EXPECT_EQ(MailTextPart("a\nb\rc\r\nd").Text, "a\r\nb\r\nc\r\nd");
  EXPECT_EQ(MailTextPart("plain").Encoding, "7bit");

  const TMailText accented = MailTextPart("caff\xE8 = ok \r\nend ");
  EXPECT_EQ(accented.Encoding, "quoted-printable");
  // 0xE8 becomes =E8 and "=" becomes =3D. A space before a line break, or at the very end, becomes
  // =20.
  EXPECT_EQ(accented.Text, "caff=E8 =3D ok=20\r\nend=20");

  // 2000 characters with no break are longer than a line may be, so the text goes quoted-printable
  // with soft breaks.
  const TMailText longLine = MailTextPart(std::string(2000, 'a'));
  EXPECT_EQ(longLine.Encoding, "quoted-printable");
  std::string joined;
  for (const std::string& line : Lines(longLine.Text)) {
    EXPECT_LE(line.size(), 76u);
    // Dropping each trailing "=" undoes the soft breaks, so the lines must join back to the input.
    joined += line.ends_with('=') ? line.substr(0, line.size() - 1) : line;
  }
  EXPECT_EQ(joined, std::string(2000, 'a')) << "soft breaks only";

  const std::string mime = MimeBody("caff\xE8", {}, "windows-1252");
  // Text with 8-bit bytes gets the charset parameter, which the 7bit part above did not.
  EXPECT_NE(mime.find("Content-Type: text/plain; charset=\"windows-1252\"\r\n"
                      "Content-Transfer-Encoding: quoted-printable\r\n\r\ncaff=E8\r\n"),
            std::string::npos)
      << mime;
}

TEST(MailMessage, HeadersEmptyLineBodyAndTheFinalDot) {
  const std::string mime = MimeBody("Hello", {}, "windows-1252");
  const std::string text = MailMessageText(Headers(), mime);
  // The headers come in this order, and the recipient goes in angle brackets. The MIME body ends
  // in CRLF, so the "." stands on a line of its own.
  EXPECT_EQ(text,
            "Date: Tue, 9 Dec 2008 14:05:03 +0100\r\n"
            "From: \"Ann\" <ann@example.org>\r\n"
            "Subject: Bug report\r\n"
            "To: <support@example.org>\r\n"
            "Content-Type: multipart/mixed; boundary=\"" +
                kBoundary +
                "\";\r\n"
                "MIME-Version: 1.0\r\n"
                "Message-ID: <123456@zuderadod.mail>\r\n"
                "\r\n" +
                mime + ".");
}

TEST(MailMessage, ALineOfADotCannotEndTheMessageEarly) {
  // The body holds a line that is only ".", and another starting with ".".
  const std::string mime = MimeBody("line one\r\n.\r\nQUIT\r\n.hidden", {}, "windows-1252");
  const std::string text = MailMessageText(Headers(), mime);
  const std::vector<std::string> lines = Lines(text);
  // Only the very last line may be a lone dot.
  ASSERT_EQ(lines.back(), ".");
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    EXPECT_NE(lines[i], ".") << "line " << i << " would end the DATA phase";
  }
  // Each line starting with "." gets a second dot.
  EXPECT_NE(text.find("\r\n..\r\nQUIT\r\n..hidden\r\n"), std::string::npos) << text;
}

TEST(MailMessage, HeadersStayOneLineAndEightBitTextsBecomeEncodedWords) {
  TMailHeaders headers = Headers();
  // The CRLF in the subject turns into a space. The 8-bit display name becomes a Base64 encoded
  // word in the charset, and the address stays plain.
  headers.Subject = "Errore\r\nBcc: x@y";
  headers.From = "\"Jos\xE9\" <jose@example.org>";
  std::string text = MailMessageText(headers, MimeBody("x", {}, "windows-1252"));
  EXPECT_NE(text.find("\r\nSubject: Errore Bcc: x@y\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\r\nFrom: =?windows-1252?B?" + Base64Encode("Jos\xE9") +
                      "?= <jose@example.org>\r\n"),
            std::string::npos)
      << text;
  headers.Subject = "Caff\xE8";
  text = MailMessageText(headers, MimeBody("x", {}, "windows-1252"));
  EXPECT_NE(text.find("\r\nSubject: =?windows-1252?B?" + Base64Encode("Caff\xE8") + "?=\r\n"),
            std::string::npos);
  EXPECT_EQ(CodePageCharset(1252), "windows-1252");
  EXPECT_EQ(CodePageCharset(65001), "utf-8");
  // A code page with no known charset falls back to iso-8859-1.
  EXPECT_EQ(CodePageCharset(12345), "iso-8859-1");
}
