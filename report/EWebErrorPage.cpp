/*
 * Builds the HTML page sent to a browser in place of the dialogs, and the header text that goes
 * before it. BuildErrorPage picks the template, makes its first text mark exact in case, adds a
 * title element when one is missing, puts the escaped text at each mark and ends the page with the
 * identifier comment. BuildWebAnswerPage builds on it and makes sure the OK button is on the page.
 * EscapeWebText rests on ReplaceAll applied in a fixed order.
 */
#include "report/EWebErrorPage.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "platform/runtime/TextCase.h"
#include "platform/runtime/TextTrim.h"

namespace {

// Every occurrence of `from` replaced, scanning left to right and never
// into what was put in.
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
  std::string result;
  result.reserve(text.size());
  std::size_t position = 0;
  // The search resumes after each match in the source text, so inserted text is never scanned
  // again: "a&b" with "&" → "&amp;" gives "a&amp;b", and the new ampersand is not replaced a
  // second time.
  for (std::size_t found; (found = text.find(from, position)) != std::string_view::npos;
       position = found + from.size()) {
    result.append(text.substr(position, found - position));
    result.append(to);
  }
  result.append(text.substr(position));
  return result;
}

// The first text mark, in any letter case, written as the mark itself.
std::string NormaliseTextMark(std::string_view layout) {
  std::string result(layout);
  // Both sides are lowered so "<%html_tag%>" is found too. Those characters are then overwritten
  // with the exact mark, which lets the case-sensitive ReplaceAll find it. Later marks in another
  // case stay as they are.
  const std::size_t found = LowerCased(layout).find(LowerCased(kWebTextMark));
  if (found != std::string::npos) result.replace(found, kWebTextMark.size(), kWebTextMark);
  return result;
}

bool HasTitle(std::string_view layout) {
  const std::string lowered = LowerCased(layout);
  const std::size_t open = lowered.find("<title>");
  // The search for the closing tag starts after the 7 characters of "<title>".
  return open != std::string::npos && lowered.find("</title>", open + 7) != std::string::npos;
}

}  // namespace

std::string EscapeWebText(std::string_view text, bool addOkButton) {
  std::string escaped = ReplaceAll(text, "&", "&amp;");
  escaped = ReplaceAll(escaped, "\"", "&quot;");
  escaped = ReplaceAll(escaped, "'", "&#039;");
  escaped = ReplaceAll(escaped, "<", "&lt;");
  escaped = ReplaceAll(escaped, ">", "&gt;");
  // Pairs are replaced left to right, so three spaces become "&nbsp;&nbsp; ", with the third left
  // as a plain space.
  escaped = ReplaceAll(escaped, "  ", "&nbsp;&nbsp;");
  // Only CR LF pairs get a "<br>"; a lone LF is left as it is.
  escaped = ReplaceAll(escaped, "\r\n", "<br>\r\n");
  if (addOkButton) escaped.append(kWebOkButton);
  return escaped;
}

TWebErrorPage BuildErrorPage(std::string_view text, bool addOkButton, std::string_view pageTemplate,
                             std::string_view defaultTemplate, std::string_view title,
                             std::uint32_t identifier) {
  // A template of blanks and control characters only counts as none.
  std::string layout =
      NormaliseTextMark(TrimBlanks(pageTemplate).empty() ? defaultTemplate : pageTemplate);
  // The title goes in as given, without escaping.
  if (!HasTitle(layout)) layout = "<title>" + std::string(title) + "</title>" + layout;
  TWebErrorPage page;
  page.Page = ReplaceAll(layout, kWebTextMark, EscapeWebText(text, addOkButton));
  char comment[40];
  // The identifier is written as eight uppercase hex digits, e.g. 255 → "000000FF". The whole
  // comment is 31 characters, within the 40-byte buffer.
  std::snprintf(comment, sizeof comment, "<!-- ZuderaDod ID: %08X -->",
                static_cast<unsigned>(identifier));
  page.IdentifierComment = comment;
  page.Page += page.IdentifierComment;
  return page;
}

TWebErrorPage BuildWebAnswerPage(std::string_view intro, std::string_view content,
                                 std::string_view pageTemplate, std::string_view defaultTemplate,
                                 std::string_view title, std::uint32_t identifier) {
  const std::string text = std::string(intro) + "\r\n\r\n" + std::string(content);
  TWebErrorPage page = BuildErrorPage(text, true, pageTemplate, defaultTemplate, title, identifier);
  // The check ignores case. When the template had no text mark, the escaped text and its button
  // never reached the page, so the button is appended.
  if (LowerCased(page.Page).find(LowerCased(kWebOkButton)) == std::string::npos) {
    page.Page.append(kWebOkButton);
  }
  return page;
}

std::string WebResponseHeader(bool statusLine, std::size_t pageLength) {
  std::string header;
  if (statusLine) header = "Status: " + std::string(kWebAnswerStatus) + "\r\n";
  header += "Content-Type: text/html\r\n";
  // The length is written as the caller gives it; the header's own length is not added.
  header += "Content-Length: " + std::to_string(pageLength) + "\r\n";
  header += "Content:\r\n\r\n";
  return header;
}
