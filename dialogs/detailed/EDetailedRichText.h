// The report's sections as the rich text of the general, assembler and CPU
// pages: the fixed header with its font and colour tables, the text escaped
// ("\", "{" and "}" behind a backslash, every line end a paragraph) and
// coloured by the page's rules. Read back as plain text, the control holds
// the section unchanged. Pure: no windows.h.
#pragma once

#include <string>
#include <string_view>
#include <vector>

enum class TRichPage { General, Assembler, Cpu };

// The colour table's entries (0 is the control's own colour).
enum TRichColour : int {
  rcDefault = 0,
  rcTeal = 1,
  rcBlack = 2,
  rcDarkGrey = 3,
  rcBlue = 4,
  rcRed = 5,
  rcGrey = 6,
  rcGreen = 7,
};

// A run of one line's text in one colour.
struct TRichRun {
  std::string Text;
  TRichColour Colour = rcDefault;
  bool Bold = false;
  bool operator==(const TRichRun&) const = default;
};

// The runs of line `index` (0 is the section's first line) of `page`; their
// texts joined give the line.
std::vector<TRichRun> ColouredLine(std::string_view line, std::size_t index, TRichPage page);

// `text` with "\", "{" and "}" escaped and tabs as "\tab"; line ends are
// not in it.
std::string EscapedRichText(std::string_view text);

// The whole rich text: the header (character set `charset`, font `fontName`),
// "\f0\fs" and twice `baseSize`, the coloured lines each ending in "\par" and
// a line end, one more "\par" when the section ends with a line end (the
// control's document end stands for the last one), and the closing "}".
std::string RichTextOf(std::string_view section, TRichPage page, int charset,
                       std::string_view fontName, int baseSize);
