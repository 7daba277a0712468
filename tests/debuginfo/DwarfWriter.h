// Small PE files with DWARF sections and COFF symbols, written byte by byte
// for the DWARF source's tests and the fuzzer's seeds: a line program of
// any version, a compilation unit with routines, and the PE around them.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace dwarf_writer {

inline constexpr std::uint32_t kImageBase = 0x00400000;
inline constexpr std::uint32_t kCodeRva = 0x1000;  // .text, 0x1000 bytes
inline constexpr std::uint32_t kCode = kImageBase + kCodeRva;

std::string Uleb(std::uint32_t value);
std::string Sleb(std::int64_t value);
std::string U8(std::uint8_t value);
std::string Address(std::uint32_t value);  // 4 bytes

// A line program (versions 2 to 5) with the files named, one sequence of
// (address, line) rows of file 1 (version 5: file 0 is the unit's own),
// ended at `end`.
struct TLineProgramSpec {
  std::uint16_t Version = 4;
  std::vector<std::string> Files = {"unit.cpp"};
  std::vector<std::pair<std::uint32_t, int>> Rows;
  std::uint32_t End = 0;
};
std::string LineProgram(const TLineProgramSpec& spec);

// An abbreviation: code, tag, children flag and (attribute, form) pairs.
std::string Abbrev(std::uint64_t code, std::uint64_t tag, bool children,
                   const std::vector<std::pair<std::uint64_t, std::uint64_t>>& attributes);
// A unit header of `version` (address size 4, abbreviations at
// `abbrevOffset`) in front of the entries' bytes.
std::string InfoUnit(std::uint16_t version, std::uint32_t abbrevOffset, const std::string& entries);

struct TCoffSymbolSpec {
  std::string Name;
  std::uint32_t Value = 0;  // offset in its section
  std::int16_t Section = 1;
  std::uint8_t StorageClass = 2;
  std::string Aux;  // the bytes of its auxiliary records (18 each, padded)
};

// The PE file: .text (section 1) and then `sections` in order; names of more
// than 8 characters through the string table.
std::string PeFile(const std::vector<std::pair<std::string, std::string>>& sections,
                   const std::vector<TCoffSymbolSpec>& symbols = {});

// A module of two routines in one unit "unit.cpp", for the source's tests:
// "Outer" (_Z5Outerv) at kCode + 0x00 .. 0x40, lines 10, 12, 15 at +0x00,
// +0x10, +0x30, with the method TFoo::Inner inlined at +0x10 .. +0x20 (named
// through its abstract routine and the declaration in its class); and a
// COFF symbol "_AsmRoutine" at +0x80 that no DWARF describes.
std::string TwoRoutineModule(std::uint16_t version = 5);

}  // namespace dwarf_writer
