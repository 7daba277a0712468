// Letter case of 8-bit text as the C library's "C" locale sees it: only
// A to Z change. Pure; never raises except std::bad_alloc.
#pragma once

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

inline char LowerChar(char c) {
  return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

inline std::string LowerCased(std::string_view text) {
  std::string lowered(text);
  std::transform(lowered.begin(), lowered.end(), lowered.begin(), LowerChar);
  return lowered;
}
