/*
 * Turns a plain text report section into an RTF document for the rich edit control: RichTextOf
 * writes a header with the font and colour table, splits the section into lines and asks
 * ColouredLine for coloured and bold runs per line, choosing the general, assembler or CPU rules
 * by page. Each rule set recognises lines by their shape (title index, trailing colon, leading
 * dash, separators, fixed columns) and cuts them into runs that together reproduce the line. Runs
 * are escaped by EscapedRichText before being written, and each line ends in a paragraph mark.
 */
#include "dialogs/detailed/EDetailedRichText.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace {

// A printf format: %d takes the charset and %s the font name; \cf numbers in the body index the
// colour table.
constexpr char kHeader[] =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1040{\\fonttbl{\\f0\\fmodern\\fprq1\\fcharset%d "
    "%s;}}\r\n{\\colortbl "
    ";\\red0\\green100\\blue100;\\red0\\green0\\blue0;\\red40\\green40\\blue40;"
    "\\red0\\green0\\blue160;"
    "\\red160\\green0\\blue0;\\red80\\green80\\blue80;\\red0\\green100\\blue0;}\r\n";

// The CPU block's dump line: "%.8X: %.8X %.8X: ", 16 x "%.2X ", a space and
// the 16 characters.
constexpr std::size_t kDumpStackAddress = 9;  // "0012FF00:"
// Column boundaries of the dump line: 0-8 the stack address and colon, 9-18 a space, the stack
// value and a space, 19-27 the memory address and colon, 28-76 the 16 bytes with their spaces,
// 77-93 a space and the characters.
constexpr std::size_t kDumpStackValueEnd = 19;
constexpr std::size_t kDumpMemoryAddressEnd = 28;
constexpr std::size_t kDumpBytesEnd = 77;
constexpr std::size_t kDumpLineLength = 94;  // without its CR LF

using TRuns = std::vector<TRichRun>;

void Add(TRuns& runs, std::string_view text, TRichColour colour, bool bold = false) {
  // Empty pieces are skipped, so callers can cut lines without checking for empty parts.
  if (!text.empty()) runs.push_back({std::string(text), colour, bold});
}

bool IsHex(std::string_view text) {
  // An empty string is not hex, so a short dump line can't pass on an empty prefix.
  if (text.empty()) return false;
  for (char c : text) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

bool HasDigit(std::string_view text) {
  for (char c : text) {
    if (std::isdigit(static_cast<unsigned char>(c))) return true;
  }
  return false;
}

TRuns GeneralLine(std::string_view line, std::size_t index) {
  TRuns runs;
  if (index == 0) {
    Add(runs, line, rcTeal, true);
  } else if (!line.empty() && line.front() != ' ' && line.back() == ':') {
    Add(runs, line, rcDarkGrey, true);
  } else if (!line.empty() && line.front() == '-') {
    Add(runs, line, rcDarkGrey);
  } else if (const auto mark = line.find(": "); mark != std::string_view::npos) {
    Add(runs, line.substr(0, mark + 2), rcRed);
    Add(runs, line.substr(mark + 2), rcBlue);
  } else {
    Add(runs, line, rcDefault);
  }
  return runs;
}

// "00401006  mov     dword ptr [esp], $00402010  ; 'a comment'": the address
// part, the instruction in bold, its operands, the comment.
TRuns AssemblerLine(std::string_view line, std::size_t index) {
  TRuns runs;
  if (index == 0) {  // the section's title
    Add(runs, line, rcDarkGrey, true);
    return runs;
  }
  if (line.empty()) return runs;
  if (line.front() == ';' || line.front() == '-') {
    Add(runs, line, line.front() == ';' ? rcGrey : rcDarkGrey);
    return runs;
  }
  const std::size_t comment = line.find(';');
  // "00401006  mov     eax, 1  ; c": comment at ';', address end 8, instruction 10, operands 13,
  // giving "00401006  " red, "mov" blue bold, "     eax, 1  " green and "; c" grey.
  const std::string_view code = line.substr(0, comment);
  const std::size_t addressEnd = code.find(' ');
  const std::size_t instruction =
      addressEnd == std::string_view::npos ? addressEnd : code.find_first_not_of(' ', addressEnd);
  // A line with no space, or only spaces after the address, is all address and stays red.
  if (instruction == std::string_view::npos) {
    Add(runs, code, rcRed);
  } else {
    const std::size_t operands = std::min(code.find(' ', instruction), code.size());
    Add(runs, code.substr(0, instruction), rcRed);
    Add(runs, code.substr(instruction, operands - instruction), rcBlue, true);
    Add(runs, code.substr(operands), rcGreen);
  }
  if (comment != std::string_view::npos) Add(runs, line.substr(comment), rcGrey);
  return runs;
}

// "EAX: 00A41C20   EDI: 0012FF44": names in black, values in blue.
TRuns RegisterLine(std::string_view line) {
  TRuns runs;
  std::size_t at = 0;
  while (at < line.size()) {
    const std::size_t name = line.find(": ", at);
    if (name == std::string_view::npos) {
      Add(runs, line.substr(at), rcBlue);
      break;
    }
    const std::size_t nameStart = line.find_first_not_of(' ', at);
    // "EAX: 00A41C20   EDI: 0012FF44" yields "EAX:" black, " 00A41C20" blue, "   " default, "EDI:"
    // black and " 0012FF44" blue; the first, empty default piece is skipped.
    Add(runs, line.substr(at, nameStart - at), rcDefault);
    Add(runs, line.substr(nameStart, name + 1 - nameStart), rcBlack);
    const std::size_t value = name + 1;
    // Values end at the next three-space gap, searched from past the space after the colon.
    std::size_t valueEnd = line.find("   ", value + 1);
    if (valueEnd == std::string_view::npos) valueEnd = line.size();
    Add(runs, line.substr(value, valueEnd - value), rcBlue);
    at = valueEnd;
  }
  return runs;
}

bool IsRegisterLine(std::string_view line) {
  // Three capitals, a colon and something after it, as in "EAX: ...".
  return line.size() > 4 && std::isupper(static_cast<unsigned char>(line[0])) &&
         std::isupper(static_cast<unsigned char>(line[1])) &&
         std::isupper(static_cast<unsigned char>(line[2])) && line[3] == ':';
}

bool IsDumpLine(std::string_view line) {
  // Recognised by the exact length and an eight-digit hex address followed by a colon.
  return line.size() == kDumpLineLength && IsHex(line.substr(0, kDumpStackAddress - 1)) &&
         line[kDumpStackAddress - 1] == ':';
}

TRuns CpuLine(std::string_view line, std::size_t index) {
  TRuns runs;
  if (index == 0) {
    Add(runs, line, rcDarkGrey, true);
  } else if (index == 1 || (!line.empty() && line.front() == '-')) {
    Add(runs, line, rcDarkGrey);
  } else if (IsRegisterLine(line)) {
    runs = RegisterLine(line);
  } else if (IsDumpLine(line)) {
    // The stack slot's address and value, the memory line's address, its
    // bytes and its characters.
    Add(runs, line.substr(0, kDumpStackAddress), rcRed);
    Add(runs, line.substr(kDumpStackAddress, kDumpStackValueEnd - kDumpStackAddress), rcBlue);
    Add(runs, line.substr(kDumpStackValueEnd, kDumpMemoryAddressEnd - kDumpStackValueEnd), rcRed);
    Add(runs, line.substr(kDumpMemoryAddressEnd, kDumpBytesEnd - kDumpMemoryAddressEnd), rcBlue);
    Add(runs, line.substr(kDumpBytesEnd), rcGreen);
  } else if (!line.empty() && !HasDigit(line)) {
    Add(runs, line, rcDarkGrey, true);  // the stack and memory titles
  } else {
    Add(runs, line, rcDefault);
  }
  return runs;
}

}  // namespace

std::vector<TRichRun> ColouredLine(std::string_view line, std::size_t index, TRichPage page) {
  switch (page) {
    case TRichPage::General:
      return GeneralLine(line, index);
    case TRichPage::Assembler:
      return AssemblerLine(line, index);
    case TRichPage::Cpu:
      return CpuLine(line, index);
  }
  // Reached only for a value outside the three enumerators, giving no runs.
  return {};
}

std::string EscapedRichText(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (char c : text) {
    // Backslash and braces are RTF syntax, so they are escaped to appear as text.
    if (c == '\\' || c == '{' || c == '}') {
      out += '\\';
      out += c;
    } else if (c == '\t') {
      // The trailing space ends the control word and is not shown.
      out += "\\tab ";
    } else {
      out += c;
    }
  }
  return out;
}

std::string RichTextOf(std::string_view section, TRichPage page, int charset,
                       std::string_view fontName, int baseSize) {
  const std::string font(fontName);
  // A first call with a null buffer only measures; the string is then made exactly that long.
  const int headerLength = std::snprintf(nullptr, 0, kHeader, charset, font.c_str());
  std::string out(static_cast<std::size_t>(headerLength), '\0');
  // Passing size + 1 lets snprintf put its terminator into the string's own terminating slot, so
  // no character of the header is lost.
  std::snprintf(out.data(), out.size() + 1, kHeader, charset, font.c_str());
  out.reserve(out.size() + section.size() * 2);
  // \fs counts half points, so a base size of 9 writes \fs18.
  out += "\\f0\\fs" + std::to_string(2 * baseSize);
  std::size_t index = 0;
  for (std::size_t at = 0; at < section.size(); ++index) {
    std::size_t end = section.find_first_of("\r\n", at);
    const bool lineEnd = end != std::string_view::npos;
    if (!lineEnd) end = section.size();
    for (const TRichRun& run : ColouredLine(section.substr(at, end - at), index, page)) {
      // The colour index and bold state are set per run; the space ends the control word before
      // the text.
      out += "\\cf" + std::to_string(run.Colour) + (run.Bold ? "\\b " : "\\b0 ");
      out += EscapedRichText(run.Text);
    }
    if (!lineEnd) break;
    // CR LF, a lone CR or a lone LF: one line end, one paragraph.
    at = end +
         (section[end] == '\r' && end + 1 < section.size() && section[end + 1] == '\n' ? 2 : 1);
    out += "\\par\r\n";
  }
  // The control takes the last paragraph mark for the end of its document:
  // a section that ends with a line end gets one more, so the control's text
  // ends with that line end too.
  if (!section.empty() && (section.back() == '\n' || section.back() == '\r')) out += "\\par";
  // An empty section yields just the header, the font setting and the closing brace.
  out += "}";
  return out;
}
