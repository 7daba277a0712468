// An exception message (any bytes a program or a visitor put into it) and a
// page template, split at the first NUL byte: the escaped message carries
// no markup of its own, and the page holds the template's text around it.
#include <string>

#include "report/EWebErrorPage.h"
#include "tests/fuzz/FuzzInput.h"

namespace {

std::string Without(std::string text, std::string_view piece) {
  for (std::size_t at; (at = text.find(piece)) != std::string::npos;) text.erase(at, piece.size());
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const FuzzInput input(data, size);
  const std::string_view text = input.Text();
  const std::size_t split = text.find('\0');
  const std::string_view message = text.substr(0, split);
  const std::string_view layout =
      split == std::string_view::npos ? std::string_view() : text.substr(split + 1);

  const std::string escaped = Without(Without(EscapeWebText(message, true), kWebOkButton), "<br>");
  FUZZ_CHECK(escaped.find_first_of("<>\"'") == std::string::npos);

  const TWebErrorPage page =
      BuildWebAnswerPage("intro", message, layout, "<%HTML_TAG%>", "t", input.WordFromEnd(0));
  FUZZ_CHECK(page.Page.find(page.IdentifierComment) != std::string::npos);
  FUZZ_CHECK(page.Page.find(kWebOkButton) != std::string::npos);
  return 0;
}
