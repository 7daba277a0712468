// Reading a bug report's text in tests: an item's value and how often a part
// occurs.
#pragma once

#include <cstddef>
#include <string>

// The value of a report item ("  2.6 Message       : ..."), or a text that
// names the missing item.
inline std::string ItemValue(const std::string& text, const std::string& item) {
  const std::size_t at = text.find("\r\n  " + item + " ");
  if (at == std::string::npos) return "(no item " + item + ")";
  const std::size_t from = text.find(": ", at) + 2;
  return text.substr(from, text.find("\r\n", from) - from);
}

inline std::size_t Occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++count;
  return count;
}
