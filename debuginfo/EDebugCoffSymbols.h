// The code symbols of a PE file's COFF symbol table, which GNU linkers keep
// unless the program is stripped: routine names with their addresses, and
// the source file each object file's ".file" record names. Pure; a symbol
// table cut short or pointing outside the file gives the symbols read so far.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "debuginfo/EDebugPeFile.h"

struct TCoffCodeSymbol {
  std::uint32_t Rva = 0;
  std::uint32_t SectionEnd = 0;  // the relative address just past its section
  // Without the i386 leading underscore; empty for the symbol of an object's
  // section, which only marks where that object's code begins.
  std::string_view Name;
  std::string_view File;  // the source file of its object, or ""
};

// The symbols in executable sections, sorted by address (at one address the
// named ones first, in the order listed); at most `limit` of them.
std::vector<TCoffCodeSymbol> ReadCoffCodeSymbols(const TPeFileView& file, std::size_t limit);
