// The index of a module file's own debug information: its DWARF line rows
// and routines and its COFF code symbols, as sorted arrays, so that naming
// an address is a few binary searches. Built once from the file's bytes
// (which may be freed afterwards: the index keeps copies of the names it
// needs) and only read afterwards, so any number of threads may look up.
//
// An address is named the way the usual DWARF reader (addr2line) names it:
// the first compilation unit whose code holds it is chosen; in it the
// smallest routine range holding the address (an inlined routine inside its
// caller; at equal sizes the later entry) and the line row at or before the
// address in the unit's line table. Where no unit holds the address, or the
// unit names no routine there, the nearest COFF code symbol at or before it
// in the same section names the routine (unless that is the section symbol
// of an object whose code has no symbols of its own).
//
// Pure and bounded: a damaged file gives an index with what could be read,
// or none; its memory is capped by TDwarfIndexLimits.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "debuginfo/EDebugDwarfUnits.h"
#include "debuginfo/EDebugSpanPartition.h"

struct TDwarfIndexLimits {
  TDwarfScanLimits Scan;
  std::size_t Rows = 1u << 22;       // line rows kept (12 bytes each)
  std::size_t Symbols = 1u << 20;    // COFF code symbols kept
  std::size_t NameBytes = 1u << 25;  // names and file names kept
};

// What the index says about one address.
struct TDwarfAnswer {
  std::string_view Routine;     // as stored: a mangled linkage name, or a plain name
  std::string_view File;        // the source file's name without its folder
  std::uint32_t Line = 0;       // 0 when no line row holds the address
  std::uint32_t EntryLine = 0;  // the line of the routine's first byte, when known
  bool FromSymbols = false;     // the routine was named by a COFF symbol
  std::uint32_t NameSlot = 0;   // which routine or symbol: below NameSlots()
};

// Figures of a built index, for the benchmark and the tests.
struct TDwarfIndexFigures {
  std::size_t Units = 0, Sequences = 0, Rows = 0, Routines = 0, RoutineSpans = 0, Symbols = 0,
              NameBytes = 0;
  bool Complete = false;  // nothing was cut by damage or a limit
};

class TDwarfModuleIndex {
 public:
  // The index of a PE file's bytes; null when the file is no PE file or
  // holds neither line rows, routines nor code symbols. Throws only
  // std::bad_alloc.
  static std::unique_ptr<TDwarfModuleIndex> Build(std::span<const std::uint8_t> file,
                                                  const TDwarfIndexLimits& limits = {});

  // The address as a relative address of the image (address - module handle).
  bool Find(std::uint32_t rva, TDwarfAnswer& answer) const;

  std::uint32_t ImageBase() const { return imageBase_; }
  const TDwarfIndexFigures& Figures() const { return figures_; }
  // The start of every routine and code symbol (and of each object's code
  // where the symbols mark it), for tests and benchmarks.
  std::vector<std::uint32_t> RoutineStarts() const;
  // How many routines and symbols can name an address.
  std::size_t NameSlots() const { return routines_.size() + symbols_.size(); }

  struct TNameRef {
    std::uint32_t Offset = 0;
    std::uint32_t Length = 0;
  };
  struct TRow {
    std::uint32_t Rva;
    std::uint32_t Line;
    std::uint32_t File;  // into files_
  };
  struct TSequence {
    std::uint32_t Low, High;
    std::uint32_t FirstRow, RowCount;
  };
  struct TRoutine {
    std::uint32_t Entry;
    TNameRef Name;
  };
  struct TUnit {
    std::uint32_t FirstSequence = 0, SequenceCount = 0;
    std::uint32_t FirstSpan = 0, SpanCount = 0;  // into routineSpans_
  };
  struct TSymbol {
    std::uint32_t Rva, SectionEnd;
    TNameRef Name, File;
  };

 private:
  friend class TDwarfIndexBuilder;
  TDwarfModuleIndex() = default;

  std::string_view Text(TNameRef ref) const { return {names_.data() + ref.Offset, ref.Length}; }
  const TRow* RowAt(const TUnit& unit, std::uint32_t rva) const;
  const TSymbol* SymbolAt(std::uint32_t rva) const;

  std::uint32_t imageBase_ = 0;
  std::string names_;
  std::vector<TNameRef> files_;
  std::vector<TRow> rows_;
  std::vector<TSequence> sequences_;  // grouped by unit, each group sorted and disjoint
  std::vector<TUnit> units_;
  std::vector<TOwnedSpan> unitSpans_;     // sorted, disjoint; Owner = unit
  std::vector<TOwnedSpan> routineSpans_;  // grouped by unit, sorted, disjoint; Owner = routine
  std::vector<TRoutine> routines_;
  std::vector<TSymbol> symbols_;  // sorted by Rva
  TDwarfIndexFigures figures_;
};
