// The line number programs of .debug_line, versions 2 to 5: the header with
// its file table, and the state machine that turns the program into rows
// (address, file, line). Pure; a header whose lengths lie, an unknown
// version or a program running off its unit gives what was decoded before
// the damage, and never reads beyond the section.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "debuginfo/EDebugDwarfForms.h"

struct TDwarfLineRow {
  std::uint64_t Address = 0;
  std::uint32_t Line = 0;
  std::uint32_t File = 0;  // the program's own file number
  bool EndSequence = false;
};

struct TDwarfLineProgram {
  // The file names by the program's file numbers (from 1 up to version 4,
  // from 0 in version 5), without their folders; unknown numbers give "".
  std::vector<std::string_view> Files;
  std::vector<TDwarfLineRow> Rows;
  bool Complete = false;  // the program ran to its unit's end without damage

  std::string_view FileName(std::uint32_t file) const {
    return file < Files.size() ? Files[file] : std::string_view();
  }
};

// Decodes the program at `offset` of sections.Line. `addressSize` is the
// size of DW_LNE_set_address operands when the header does not say it
// (versions before 5). At most `rowLimit` rows are added to `program`.
void DecodeLineProgram(const TDwarfSections& sections, std::uint64_t offset,
                       std::uint8_t addressSize, std::size_t rowLimit, TDwarfLineProgram& program);

// The last part of a path, after its last "/" or "\".
std::string_view PathFileName(std::string_view path);
