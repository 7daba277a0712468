/*
 * Builds a lookup index for one PE module from its DWARF sections and COFF symbols, and answers
 * which line, file and routine hold a relative address. TDwarfIndexBuilder fills the index once:
 * routines first, then each unit's ranges, line sequences and ranked routine ranges, then the
 * symbols, stored as slices of shared vectors that unit records point into by first index and
 * count. Names are copied into one text area under a byte budget, and running out of it marks the
 * index incomplete rather than failing. Find searches the unit spans, the unit's routine spans and
 * its sorted sequences and rows, and falls back to the symbols when no routine name is found.
 */
#include "debuginfo/EDebugDwarfIndex.h"

#include <algorithm>
#include <limits>
#include <unordered_map>

#include "debuginfo/EDebugCoffSymbols.h"
#include "debuginfo/EDebugDwarfLines.h"
#include "debuginfo/EDebugPeFile.h"

class TDwarfIndexBuilder {
 public:
  TDwarfIndexBuilder(const TPeFileView& file, const TDwarfIndexLimits& limits,
                     TDwarfModuleIndex& index)
      : file_(file), limits_(limits), index_(index) {}

  // Order matters: AddRoutines runs before the units so routines_ has one entry per scanned
  // routine at the index routine ranges name, and routine names take the name budget before file
  // and symbol names.
  void Run() {
    index_.imageBase_ = file_.ImageBase;
    TDwarfSections sections;
    sections.Info = file_.SectionBytes(".debug_info");
    sections.Abbrev = file_.SectionBytes(".debug_abbrev");
    sections.Line = file_.SectionBytes(".debug_line");
    sections.Str = file_.SectionBytes(".debug_str");
    sections.LineStr = file_.SectionBytes(".debug_line_str");
    sections.StrOffsets = file_.SectionBytes(".debug_str_offsets");
    sections.Addr = file_.SectionBytes(".debug_addr");
    sections.Ranges = file_.SectionBytes(".debug_ranges");
    sections.RngLists = file_.SectionBytes(".debug_rnglists");
    sections.Aranges = file_.SectionBytes(".debug_aranges");
    complete_ = true;
    TDwarfInfoScan scan;
    ScanDwarfInfo(sections, limits_.Scan, scan);
    // Starts from the scan's verdict; Name and AddLines can only clear it afterwards.
    complete_ = scan.Complete;
    AddRoutines(scan);
    std::vector<TRankedRange> unitRanges;
    for (std::size_t u = 0; u < scan.Units.size(); ++u) AddUnit(sections, scan, u, unitRanges);
    // Unit ranges come from the scan's ranges and from the kept line sequences, each with the
    // unit's index as both rank and owner.
    PartitionRanges(unitRanges, index_.unitSpans_);
    AddSymbols();
    auto& figures = index_.figures_;
    figures.Units = index_.units_.size();
    figures.Sequences = index_.sequences_.size();
    figures.Rows = index_.rows_.size();
    figures.Routines = index_.routines_.size();
    figures.RoutineSpans = index_.routineSpans_.size();
    figures.Symbols = index_.symbols_.size();
    figures.NameBytes = index_.names_.size();
    figures.Complete = complete_;
  }

 private:
  using TNameRef = TDwarfModuleIndex::TNameRef;

  // A relative address of the image, or none for addresses outside it
  // (code of discarded sections is left at address 0).
  bool Relative(std::uint64_t address, std::uint32_t& rva) const {
    // Example: with ImageBase 0x400000, 0x401000 gives 0x1000, while address 0, below the base,
    // gives false; a distance of UINT32_MAX is refused too.
    if (address < file_.ImageBase) return false;
    const std::uint64_t relative = address - file_.ImageBase;
    if (relative >= std::numeric_limits<std::uint32_t>::max()) return false;
    rva = static_cast<std::uint32_t>(relative);
    return true;
  }

  // A copy of the text in the name area; the same text (by its place in
  // the file) is stored once.
  TNameRef Name(std::string_view text) {
    if (text.empty()) return {};
    // Looked up by the text's address in the file, so equal texts at different places are stored
    // twice; a hit with another length is stored anew and replaces the map entry.
    const auto known = stored_.find(text.data());
    if (known != stored_.end() && known->second.Length == text.size()) return known->second;
    // Past the NameBytes budget the name is left empty and the index is marked incomplete.
    if (index_.names_.size() + text.size() > limits_.NameBytes) {
      complete_ = false;
      return {};
    }
    const TNameRef ref{static_cast<std::uint32_t>(index_.names_.size()),
                       static_cast<std::uint32_t>(text.size())};
    index_.names_.append(text);
    stored_[text.data()] = ref;
    return ref;
  }

  void AddRoutines(const TDwarfInfoScan& scan) {
    index_.routines_.reserve(scan.Routines.size());
    for (const TDwarfRoutine& routine : scan.Routines) {
      std::uint32_t entry = 0;
      // An entry outside the image stays 0 and is still pushed, so indexes keep matching
      // scan.Routines.
      Relative(routine.Entry, entry);
      index_.routines_.push_back({entry, Name(routine.Name)});
    }
  }

  void AddUnit(const TDwarfSections& sections, const TDwarfInfoScan& scan, std::size_t u,
               std::vector<TRankedRange>& unitRanges) {
    const TDwarfUnitRecord& record = scan.Units[u];
    TDwarfModuleIndex::TUnit unit;
    const auto owner = static_cast<std::uint32_t>(u);
    for (const TDwarfRange& range : record.Ranges) AddRange(range, u, owner, unitRanges);
    // FirstSequence is taken before AddLines appends, so the count below covers just this unit's
    // sequences; units_ gets one entry per scanned unit, so index u is the owner Find looks up.
    unit.FirstSequence = static_cast<std::uint32_t>(index_.sequences_.size());
    if (record.HasLines) AddLines(sections, record, u, owner, unitRanges);
    unit.SequenceCount = static_cast<std::uint32_t>(index_.sequences_.size()) - unit.FirstSequence;

    // The smallest routine range wins, and at equal sizes the later entry.
    std::vector<TRankedRange> routines;
    routines.reserve(record.RoutineRangeCount);
    for (std::size_t r = 0; r < record.RoutineRangeCount; ++r) {
      const TDwarfRoutineRange& range = scan.RoutineRanges[record.FirstRoutineRange + r];
      std::uint32_t low = 0, high = 0;
      if (!Relative(range.Range.Low, low) || !Relative(range.Range.High, high)) continue;
      // Rank: the size in the high 32 bits, then UINT32_MAX minus the routine index, so a later
      // routine gives a smaller value; routines 3 and 5, both 0x10 bytes, rank 0x10FFFFFFFC and
      // 0x10FFFFFFFA.
      const std::uint64_t later = std::numeric_limits<std::uint32_t>::max() - range.Routine;
      routines.push_back({low, high, std::uint64_t{high - low} << 32 | later, range.Routine});
    }
    unit.FirstSpan = static_cast<std::uint32_t>(index_.routineSpans_.size());
    PartitionRanges(routines, index_.routineSpans_);
    unit.SpanCount = static_cast<std::uint32_t>(index_.routineSpans_.size()) - unit.FirstSpan;
    index_.units_.push_back(unit);
  }

  void AddRange(const TDwarfRange& range, std::size_t unit, std::uint32_t owner,
                std::vector<TRankedRange>& unitRanges) {
    std::uint32_t low = 0, high = 0;
    if (Relative(range.Low, low) && Relative(range.High, high))
      unitRanges.push_back({low, high, unit, owner});
  }

  // The unit's line program as sequences of rows. Like other readers: of
  // rows at one address the last counts; sequences are ordered by start
  // (longer first at equal starts), one nested in an earlier one is
  // dropped and one overlapping it starts where the earlier one ends.
  void AddLines(const TDwarfSections& sections, const TDwarfUnitRecord& record, std::size_t u,
                std::uint32_t owner, std::vector<TRankedRange>& unitRanges) {
    TDwarfLineProgram program;
    // Rows still allowed by the Rows limit, 0 when it is already used up, so the subtraction
    // cannot wrap.
    const std::size_t room = limits_.Rows - std::min(limits_.Rows, index_.rows_.size());
    DecodeLineProgram(sections, record.LineOffset, record.AddressSize, room, program);
    if (!program.Complete) complete_ = false;
    std::vector<std::uint32_t> files(program.Files.size());
    // The program's file indexes become module-wide numbers, shared across units by name.
    for (std::size_t f = 0; f < program.Files.size(); ++f) files[f] = FileNumber(program.Files[f]);

    std::vector<TDwarfModuleIndex::TSequence> sequences;
    std::vector<TDwarfModuleIndex::TRow> rows;
    std::size_t start = 0;
    // A sequence runs up to each end-of-sequence row; rows after the last one are never added.
    for (std::size_t r = 0; r < program.Rows.size(); ++r) {
      if (!program.Rows[r].EndSequence) continue;
      AddSequence(program, files, start, r, sequences, rows);
      start = r + 1;
    }
    std::stable_sort(sequences.begin(), sequences.end(), [](const auto& a, const auto& b) {
      return a.Low < b.Low || (a.Low == b.Low && a.High > b.High);
    });
    std::uint32_t lastHigh = 0;
    bool any = false;
    // Sequences come sorted by Low, so lastHigh only grows. Example: after [0x100,0x200),
    // [0x120,0x180) is dropped and [0x180,0x300) becomes [0x200,0x300).
    for (auto sequence : sequences) {
      if (any && sequence.Low < lastHigh) {
        if (sequence.High <= lastHigh) continue;
        sequence.Low = lastHigh;
      }
      any = true;
      lastHigh = sequence.High;
      const auto first = static_cast<std::uint32_t>(index_.rows_.size());
      // Rows are copied into the shared vector only for kept sequences, and FirstRow is rebased
      // onto it.
      index_.rows_.insert(index_.rows_.end(), rows.begin() + sequence.FirstRow,
                          rows.begin() + sequence.FirstRow + sequence.RowCount);
      sequence.FirstRow = first;
      index_.sequences_.push_back(sequence);
      unitRanges.push_back({sequence.Low, sequence.High, u, owner});
    }
  }

  void AddSequence(const TDwarfLineProgram& program, const std::vector<std::uint32_t>& files,
                   std::size_t first, std::size_t end,
                   std::vector<TDwarfModuleIndex::TSequence>& sequences,
                   std::vector<TDwarfModuleIndex::TRow>& rows) {
    std::uint32_t low = 0, high = 0;
    // The end-of-sequence row only gives the exclusive high address; a sequence with no rows
    // before it, with addresses outside the image or with a high not above its low is dropped.
    if (end == first || !Relative(program.Rows[first].Address, low) ||
        !Relative(program.Rows[end].Address, high) || high <= low)
      return;
    TDwarfModuleIndex::TSequence sequence{low, high, static_cast<std::uint32_t>(rows.size()), 0};
    for (std::size_t r = first; r < end; ++r) {
      std::uint32_t rva = 0;
      if (!Relative(program.Rows[r].Address, rva) || rva < low || rva >= high) continue;
      const std::uint32_t file =
          program.Rows[r].File < files.size() ? files[program.Rows[r].File] : kNoFile;
      rows.push_back({rva, program.Rows[r].Line, file});
    }
    auto begin = rows.begin() + sequence.FirstRow;
    std::stable_sort(begin, rows.end(), [](const auto& a, const auto& b) { return a.Rva < b.Rva; });
    // Of rows at one address the last counts.
    auto kept = begin;
    for (auto row = begin; row != rows.end(); ++row) {
      if (kept != begin && (kept - 1)->Rva == row->Rva) {
        *(kept - 1) = *row;
      } else {
        *kept++ = *row;
      }
    }
    rows.erase(kept, rows.end());
    sequence.RowCount = static_cast<std::uint32_t>(rows.size()) - sequence.FirstRow;
    if (sequence.RowCount > 0) sequences.push_back(sequence);
  }

  std::uint32_t FileNumber(std::string_view name) {
    const auto known = fileNumbers_.find(name);
    if (known != fileNumbers_.end()) return known->second;
    const auto number = static_cast<std::uint32_t>(index_.files_.size());
    index_.files_.push_back(Name(name));
    fileNumbers_.emplace(name, number);
    return number;
  }

  void AddSymbols() {
    // ReadCoffCodeSymbols returns them sorted by address with named ones first, the order SymbolAt
    // relies on.
    for (const TCoffCodeSymbol& symbol : ReadCoffCodeSymbols(file_, limits_.Symbols)) {
      index_.symbols_.push_back(
          {symbol.Rva, symbol.SectionEnd, Name(symbol.Name), Name(symbol.File)});
    }
  }

 public:
  static constexpr std::uint32_t kNoFile = std::numeric_limits<std::uint32_t>::max();

 private:
  const TPeFileView& file_;
  const TDwarfIndexLimits& limits_;
  TDwarfModuleIndex& index_;
  bool complete_ = true;
  std::unordered_map<const char*, TNameRef> stored_;
  std::unordered_map<std::string_view, std::uint32_t> fileNumbers_;
};

std::unique_ptr<TDwarfModuleIndex> TDwarfModuleIndex::Build(std::span<const std::uint8_t> file,
                                                            const TDwarfIndexLimits& limits) {
  const auto view = ReadPeFile(file);
  if (!view) return nullptr;
  std::unique_ptr<TDwarfModuleIndex> index(new TDwarfModuleIndex());
  TDwarfIndexBuilder(*view, limits, *index).Run();
  // A module with no rows, routines or symbols gives no index at all.
  if (index->rows_.empty() && index->routines_.empty() && index->symbols_.empty()) return nullptr;
  return index;
}

const TDwarfModuleIndex::TRow* TDwarfModuleIndex::RowAt(const TUnit& unit,
                                                        std::uint32_t rva) const {
  const TSequence* first = sequences_.data() + unit.FirstSequence;
  const TSequence* last = first + unit.SequenceCount;
  // A unit's sequences are sorted by Low and do not overlap, so the last one starting at or before
  // rva is the only candidate; rva must still fall below its High.
  const TSequence* after = std::upper_bound(
      first, last, rva,
      [](std::uint32_t at, const TSequence& sequence) { return at < sequence.Low; });
  if (after == first || rva >= (after - 1)->High) return nullptr;
  const TSequence& sequence = *(after - 1);
  const TRow* rowsBegin = rows_.data() + sequence.FirstRow;
  const TRow* rowsEnd = rowsBegin + sequence.RowCount;
  const TRow* row = std::upper_bound(rowsBegin, rowsEnd, rva,
                                     [](std::uint32_t at, const TRow& r) { return at < r.Rva; });
  // The last row at or before rva holds the line; null when rva precedes the sequence's first row.
  return row == rowsBegin ? nullptr : row - 1;
}

const TDwarfModuleIndex::TSymbol* TDwarfModuleIndex::SymbolAt(std::uint32_t rva) const {
  const auto after =
      std::upper_bound(symbols_.begin(), symbols_.end(), rva,
                       [](std::uint32_t at, const TSymbol& s) { return at < s.Rva; });
  if (after == symbols_.begin()) return nullptr;
  // Of symbols at one address the first (a named one, if any) counts; an
  // object's section symbol names nothing.
  auto symbol = after - 1;
  while (symbol != symbols_.begin() && (symbol - 1)->Rva == symbol->Rva) --symbol;
  // An unnamed section symbol at that address gives null, so an address after an object's boundary
  // does not take the previous object's routine; addresses past the section's end also give null.
  return rva < symbol->SectionEnd && symbol->Name.Length != 0 ? &*symbol : nullptr;
}

bool TDwarfModuleIndex::Find(std::uint32_t rva, TDwarfAnswer& answer) const {
  answer = {};
  const TOwnedSpan* unitSpan =
      SpanHolding(unitSpans_.data(), unitSpans_.data() + unitSpans_.size(), rva);
  const TUnit* unit = unitSpan ? &units_[unitSpan->Owner] : nullptr;
  if (unit) {
    const TOwnedSpan* firstSpan = routineSpans_.data() + unit->FirstSpan;
    const TOwnedSpan* routineSpan = SpanHolding(firstSpan, firstSpan + unit->SpanCount, rva);
    const TRow* row = RowAt(*unit, rva);
    if (row) {
      answer.Line = row->Line;
      if (row->File < files_.size()) answer.File = Text(files_[row->File]);
    }
    if (routineSpan) {
      const TRoutine& routine = routines_[routineSpan->Owner];
      answer.Routine = Text(routine.Name);
      answer.NameSlot = routineSpan->Owner;
      if (const TRow* entry = RowAt(*unit, routine.Entry)) answer.EntryLine = entry->Line;
    }
  }
  // The symbols are consulted when no routine was found or its name is empty.
  if (answer.Routine.empty()) {
    if (const TSymbol* symbol = SymbolAt(rva)) {
      answer.Routine = Text(symbol->Name);
      // Symbol slots follow the routine slots: with 40 routines, symbol 3 has slot 43.
      answer.NameSlot = static_cast<std::uint32_t>(routines_.size() + (symbol - symbols_.data()));
      answer.FromSymbols = true;
      if (answer.File.empty()) answer.File = Text(symbol->File);
      // The entry line needs a unit's rows, so it stays 0 when no unit covers rva.
      const TRow* entry = unit ? RowAt(*unit, symbol->Rva) : nullptr;
      if (entry) answer.EntryLine = entry->Line;
    }
  }
  return !answer.Routine.empty() || answer.Line != 0;
}

std::vector<std::uint32_t> TDwarfModuleIndex::RoutineStarts() const {
  std::vector<std::uint32_t> starts;
  for (const TRoutine& routine : routines_) starts.push_back(routine.Entry);
  // Unnamed section symbols count as boundaries too, and routines whose entry lay outside the
  // image add 0.
  for (const TSymbol& symbol : symbols_) starts.push_back(symbol.Rva);  // boundaries too
  std::sort(starts.begin(), starts.end());
  starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
  return starts;
}
