// A 32-bit PE file read from its bytes (not a loaded image): the image base,
// the sections with their long names resolved through the COFF string table
// (GNU linkers name the DWARF sections "/4", "/19", ...), and the COFF symbol
// table. Pure: no windows.h; every span lies inside the file's bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/memory/PeLayout.h"

inline constexpr std::size_t kCoffSymbolSize = 18;

struct TPeFileSection {
  std::string_view Name;
  std::uint32_t Rva = 0;
  std::uint32_t VirtualSize = 0;
  std::uint32_t Characteristics = 0;
  // The section's bytes in the file: its raw data cut to its virtual size
  // (the rest is alignment padding) and to the file's end.
  std::span<const std::uint8_t> Bytes;
};

struct TPeFileView {
  std::uint16_t Machine = 0;
  std::uint32_t ImageBase = 0;
  std::vector<TPeFileSection> Sections;
  // The symbol records (18 bytes each) and the string table behind them.
  std::span<const std::uint8_t> Symbols;
  std::span<const std::uint8_t> Strings;

  const TPeFileSection* Section(std::string_view name) const;
  // The bytes of the named section; empty when it is missing.
  std::span<const std::uint8_t> SectionBytes(std::string_view name) const;
  // The 1-based section number of COFF symbols.
  const TPeFileSection* SectionNumber(int number) const;
};

// The view of `file`, or none when it is no 32-bit PE file. A damaged
// section table or symbol table is cut to what lies inside the file.
std::optional<TPeFileView> ReadPeFile(std::span<const std::uint8_t> file);

inline constexpr std::uint16_t kMachineI386 = 0x014C;
inline constexpr std::uint32_t kSectionCode = 0x00000020;
inline constexpr std::uint32_t kSectionExecute = 0x20000000;
