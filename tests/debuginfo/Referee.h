// The DWARF source's referees, run as Linux programs over a module file:
// `i686-w64-mingw32-addr2line -f -C` (one process for all addresses) and
// `i686-w64-mingw32-nm -C` (the code symbols). Native test programs and
// benchmarks only.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

struct TAddr2lineAnswer {
  std::string Routine;  // "??" when it names none
  std::string Line;     // the line number as printed, "?" or "0" when unknown
};

// One answer per address (absolute addresses), or an empty list when the
// program could not be run or answered otherwise.
std::vector<TAddr2lineAnswer> RunAddr2line(const std::string& module,
                                           const std::vector<std::uint32_t>& addresses);

// The names of the code symbols ("t", "T") by address.
std::map<std::uint32_t, std::set<std::string>> CodeSymbolsByNm(const std::string& module);
