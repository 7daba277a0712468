// The HTML error page a web program sends in place of the dialogs, and the
// header text that goes before it. Pure: no windows.h; the random number of
// the identifier comment is the caller's.
//
// The message and the report reach the page only through EscapeWebText, so
// "<script>", quotes, line breaks and bytes above 127 stay text; the
// template is the developer's own layout and is taken as it is.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The place in a template where the escaped text goes (the first one in any
// letter case is taken as it).
inline constexpr std::string_view kWebTextMark = "<%HTML_TAG%>";
// The button that takes the browser back, put after the escaped text.
inline constexpr std::string_view kWebOkButton =
    "<br><input type=button value=\"Ok\" OnClick=\"history.go(-1)\" "
    "style=\"width:75;height:25;z-index:100;font-style:normal;font-size:10pt;"
    "text-decoration:none;\">";

// The text as HTML: & " ' < > first (the ampersand before the others, so no
// entity is escaped twice), then two spaces and CR LF; with the OK button
// after it when `addOkButton`.
std::string EscapeWebText(std::string_view text, bool addOkButton);

struct TWebErrorPage {
  std::string Page;
  // "<!-- ZuderaDod ID: XXXXXXXX -->": the last part of the page, kept so the
  // engine can tell its own page from the program's.
  std::string IdentifierComment;
};

// The page: the template (the default one when `pageTemplate` is blank),
// with a title element of `title` in front when it has none, and the
// escaped text at every text mark.
TWebErrorPage BuildErrorPage(std::string_view text, bool addOkButton, std::string_view pageTemplate,
                             std::string_view defaultTemplate, std::string_view title,
                             std::uint32_t identifier);

// The page a web program answers an exception with: `intro`, a blank line and
// `content` laid out with the OK button, which is appended when the template
// had no text mark to put it at.
TWebErrorPage BuildWebAnswerPage(std::string_view intro, std::string_view content,
                                 std::string_view pageTemplate, std::string_view defaultTemplate,
                                 std::string_view title, std::uint32_t identifier);

// The header text before the page: the status line (CGI and WinCGI only;
// an ISAPI server sends its own), the content type and the page's length in
// bytes.
std::string WebResponseHeader(bool statusLine, std::size_t pageLength);
// The status text an ISAPI server sends for the answer.
inline constexpr std::string_view kWebAnswerStatus = "200 Error";
