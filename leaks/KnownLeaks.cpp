/*
 * Holds the table of locale facet class-name prefixes and tests a class name against it by prefix.
 */
#include "leaks/KnownLeaks.h"

namespace {

// The facet classes of the C++ runtime's locales (both string ABIs).
constexpr std::string_view kKnownLeakPrefixes[] = {
    "std::ctype<",      "std::codecvt<",
    "std::numpunct<",   "std::__cxx11::numpunct<",
    "std::num_get<",    "std::num_put<",
    "std::collate<",    "std::__cxx11::collate<",
    "std::moneypunct<", "std::__cxx11::moneypunct<",
    "std::money_get<",  "std::__cxx11::money_get<",
    "std::money_put<",  "std::__cxx11::money_put<",
    "std::time_get<",   "std::__cxx11::time_get<",
    "std::time_put<",   "std::__timepunct<",
    "std::messages<",   "std::__cxx11::messages<",
};

}  // namespace

std::span<const std::string_view> KnownRuntimeLeakPrefixes() {
  return kKnownLeakPrefixes;
}

bool IsKnownRuntimeLeak(std::string_view className) {
  for (std::string_view prefix : kKnownLeakPrefixes) {
    // substr clamps to the name's length, so a name shorter than the prefix cannot compare equal.
    // For example, "std::ctype<char>" matches "std::ctype<".
    if (className.substr(0, prefix.size()) == prefix) return true;
  }
  return false;
}
