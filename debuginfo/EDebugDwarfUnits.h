// The routines of a module's .debug_info: each compilation unit's line
// program and code ranges, and each routine (subprogram, inlined instance,
// entry point) with its code ranges and its name. Names follow the
// references a routine carries (an inlined instance to its abstract
// routine, a definition to its declaration), preferring the linkage name to
// the plain name, as other DWARF readers name routines.
//
// Pure and bounded: units, abbreviations and entries are read inside their
// sections; a unit whose entries cannot be read ends there; references are
// followed a limited number of steps, so a cycle ends; at most the given
// numbers of routines and ranges are kept.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "debuginfo/EDebugDwarfForms.h"

struct TDwarfRange {
  std::uint64_t Low = 0;
  std::uint64_t High = 0;  // one past the last byte
};

struct TDwarfUnitRecord {
  std::uint8_t AddressSize = 4;
  bool HasLines = false;
  std::uint64_t LineOffset = 0;       // of its program in .debug_line
  std::vector<TDwarfRange> Ranges;    // the unit's code, from its entry or .debug_aranges
  std::size_t FirstRoutineRange = 0;  // its routines' ranges in TDwarfInfoScan::RoutineRanges
  std::size_t RoutineRangeCount = 0;
};

struct TDwarfRoutineRange {
  TDwarfRange Range;
  std::uint32_t Routine = 0;  // index into TDwarfInfoScan::Routines
};

struct TDwarfRoutine {
  std::string_view Name;    // linkage (mangled) name or plain name; may be empty
  std::uint64_t Entry = 0;  // its first range's start
};

struct TDwarfScanLimits {
  std::size_t Routines = 1u << 20;
  std::size_t RoutineRanges = 1u << 21;
  std::size_t Entries = 1u << 23;  // routine entries kept to resolve references
};

struct TDwarfInfoScan {
  std::vector<TDwarfUnitRecord> Units;
  std::vector<TDwarfRoutineRange> RoutineRanges;  // grouped by unit, in entry order
  std::vector<TDwarfRoutine> Routines;            // in entry order
  bool Complete = true;                           // false when damage or a limit cut the scan short
};

void ScanDwarfInfo(const TDwarfSections& sections, const TDwarfScanLimits& limits,
                   TDwarfInfoScan& scan);

// The ranges of a DW_AT_ranges value: .debug_ranges (versions 2 to 4) or
// .debug_rnglists (version 5), relative to the unit's base address.
void ReadDwarfRanges(const TDwarfValue& value, const TDwarfSections& sections,
                     const TDwarfUnitContext& unit, std::vector<TDwarfRange>& ranges);
