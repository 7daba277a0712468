/*
 * Finds the source unit, procedure and line for a code address by walking a compact debug block
 * record by record, as a reference answer the tests compare against. WalkDebugBlock turns the
 * address into an offset from the module's code section, picks the unit that holds it (preferring
 * one nested inside), and hands that unit to TLineWalk. TLineWalk::Run steps through the unit's
 * line records, keeping the raw procedure names and the latest record, and answers once the next
 * record's offset passes the address; names are deciphered only in Answer. FirstDifferenceFromWalk
 * runs this walk, the block index and LocateInDebugBlock over a range of addresses and describes
 * the first address where they disagree.
 */
#include "DebugBlockWalk.h"

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "debuginfo/EDebugBlockIndex.h"
#include "debuginfo/EDebugBlockRecords.h"

namespace {

// The latest procedure record: which of the unit's procedure names it has
// (names are deciphered only for the answer) and where it started.
struct TProcedure {
  // Set only once a procedure record has been applied; without it Answer leaves the line offset at
  // 0, as for the stretch before the first record.
  bool Seen = false;
  int NameIndex = -1;  // into the walk's procedure names; -1: none yet
  std::int32_t StartLine = 0;
  std::uint64_t StartOffset = 0;
};

struct TProcedureNames {
  std::string ClassName;
  std::string RoutineName;
};

class TLineWalk {
 public:
  TLineWalk(const TDebugBlockModule& module, const TUnitHeader& unit,
            const TBlockNameDecoder& names, std::uint64_t offset, const TMemoryReader* code)
      : module_(module), unit_(unit), names_(names), offset_(offset), code_(code) {}

  bool Run(TCodeLocation& location) {
    // Names are kept by index, so growing past this capacity leaves every NameIndex valid.
    namesSeen_.reserve(64);
    TByteCursor cursor(unit_.LineData(module_.Block));
    std::int32_t line = unit_.FirstLine;
    std::uint64_t address = unit_.CodeStart;
    bool inFirstStretch = false;  // before the first record's offset
    bool haveRecord = false;
    std::int32_t recordLine = 0;
    std::uint64_t recordOffset = 0;
    TProcedure procedure;
    TProcedure recordProcedure;

    // A record owns the bytes from its offset up to the next record's offset, so each step first
    // checks whether the address fell in the previous record's range, and only then applies
    // itself. For example, with records at 0x110 and 0x118 and the address 0x117, the step
    // reaching 0x118 finds 0x110 <= 0x117 < 0x118 and answers with the 0x110 record's line.
    while (!cursor.AtEnd()) {
      const TLineStep step = ReadLineStep(cursor, module_.Version);
      // This step's changes go to a copy and are committed only after the checks below, which may
      // still answer without them.
      TProcedure next = procedure;
      if (step.StartsProcedure) {
        // The name field follows the record bytes, so it must be consumed before the next record;
        // a cut inside it is caught just below.
        namesSeen_.push_back(names_.Read(cursor));
        next.NameIndex = static_cast<int>(namesSeen_.size()) - 1;
      }
      // A record or name cut short ends the walk, but the records already read may still answer
      // after the loop.
      if (cursor.Failed()) break;
      const std::int32_t nextLine = AdvanceLine(line, step);
      const std::uint64_t nextOffset = address + step.AddressDelta;
      // This can only be set on the first step, when the address lies before the first record's
      // offset; after that, no record range may answer it.
      if (!haveRecord && offset_ < nextOffset) inFirstStretch = true;
      if (haveRecord && !inFirstStretch && offset_ >= recordOffset && offset_ < nextOffset) {
        return Answer(location, recordLine, recordProcedure);
      }
      if (step.StartsProcedure) {
        if (inFirstStretch) {
          // The stretch before the first record takes the first procedure's
          // names; its start lies after the address.
          return Answer(location, unit_.FirstLine, next);
        }
        // The start is where the procedure record itself lands, and Answer counts the line offset
        // from there.
        next.Seen = true;
        next.StartLine = nextLine;
        next.StartOffset = nextOffset;
      }
      procedure = next;
      line = nextLine;
      address = nextOffset;
      haveRecord = true;
      recordLine = line;
      recordOffset = address;
      recordProcedure = procedure;
    }
    // An address before the first record with no procedure record after it, or a unit with no
    // readable record, gets the unit's first line and no names.
    if (inFirstStretch || !haveRecord) return Answer(location, unit_.FirstLine, TProcedure{});
    // The last record owns the rest of the unit, up to its last byte.
    if (offset_ >= recordOffset && offset_ <= unit_.LastByte()) {
      return Answer(location, recordLine, recordProcedure);
    }
    return false;
  }

 private:
  // "Class.Routine", ".Routine" (the class of the procedure record before)
  // or "Routine" alone.
  TProcedureNames NamesOf(int index) const {
    // A ".Routine" name takes the class of the procedure name read just before it, and that name
    // may itself borrow further back. For example, "TAlpha.Create" then ".Destroy" gives class
    // TAlpha and routine Destroy. Only the first dot splits, so "A.B.C" gives class A and routine
    // "B.C".
    TProcedureNames names;
    // Index -1 covers a record with no procedure yet, and also the borrowing of a first name that
    // starts with a dot; both give empty names.
    if (index < 0) return names;
    const std::string text = names_.Text(namesSeen_[index]);
    if (!text.empty() && text[0] == '.') {
      names = NamesOf(index - 1);
      names.RoutineName = text.substr(1);
      return names;
    }
    const auto dot = text.find('.');
    if (dot == std::string::npos) {
      names.RoutineName = text;
    } else {
      names.ClassName = text.substr(0, dot);
      names.RoutineName = text.substr(dot + 1);
    }
    return names;
  }

  bool Answer(TCodeLocation& location, std::int32_t line, const TProcedure& procedure) {
    const TProcedureNames names = NamesOf(procedure.NameIndex);
    location.Precision = lpLine;
    location.CodeAddress =
        static_cast<std::uint32_t>(module_.Handle + kCodeSectionOffset + offset_);
    location.SourceUnit.Assign(names_.UnitText(unit_.Name));
    location.OwnerClass.Assign(names.ClassName);
    location.RoutineName.Assign(names.RoutineName);
    location.SourceLine = line;
    location.RoutineLineOffset = 0;
    // Without a seen procedure start the offset stays 0. Otherwise CountingStartLine, given the
    // start line, routine name, start address and code reader, picks the line to count from, and
    // LinesFromStart measures the answer's line from it.
    if (procedure.Seen) {
      const std::uintptr_t start = module_.Handle + kCodeSectionOffset + procedure.StartOffset;
      location.RoutineLineOffset = LinesFromStart(
          line, CountingStartLine(procedure.StartLine, names.RoutineName, start, code_));
    }
    return true;
  }

  const TDebugBlockModule& module_;
  const TUnitHeader& unit_;
  const TBlockNameDecoder& names_;
  std::uint64_t offset_;
  const TMemoryReader* code_;
  std::vector<TRawBlockName> namesSeen_;
};

}  // namespace

bool WalkDebugBlock(const TDebugBlockModule& module, std::uintptr_t address,
                    const TMemoryReader* code, TCodeLocation& location) {
  // An address below the code section would underflow the unsigned offset, so it fails here.
  if (address < module.Handle + kCodeSectionOffset) return false;
  const std::uint64_t offset = address - module.Handle - kCodeSectionOffset;
  const TBlockNameDecoder names(module.Version, module.Password, module.PasswordValid);
  TByteCursor cursor(module.Block);
  const std::uint32_t unitCount = ReadUnitCount(cursor, module.Version);
  // Each unit's line data is skipped, not walked, until a header contains the offset; a header
  // that cannot be read ends the search.
  for (std::uint32_t i = 0; i < unitCount && !cursor.Failed(); ++i) {
    auto unit = ReadUnitHeader(cursor, names);
    if (!unit) return false;
    SkipLineData(cursor, *unit);
    if (!unit->Contains(offset)) continue;
    // A unit that begins inside the found unit's range and also holds the
    // address is nested in it and wins; the last such unit is taken.
    TUnitHeader chosen = *unit;
    // Later units are read only while they begin within the found unit's range; the first one
    // starting past its last byte ends the scan.
    const std::uint64_t end = unit->LastByte();
    for (std::uint32_t j = i + 1; j < unitCount && !cursor.Failed(); ++j) {
      auto inner = ReadUnitHeader(cursor, names);
      if (!inner || inner->CodeStart > end) break;
      SkipLineData(cursor, *inner);
      if (inner->Contains(offset)) chosen = *inner;
    }
    return TLineWalk(module, chosen, names, offset, code).Run(location);
  }
  return false;
}

namespace {

std::string Describe(bool found, const TCodeLocation& location) {
  std::ostringstream text;
  if (!found) return "not found";
  text << "precision " << int{location.Precision} << ", address 0x" << std::hex
       << location.CodeAddress << std::dec << ", \"" << location.SourceUnit.View() << "\" \""
       << location.OwnerClass.View() << "\" \"" << location.RoutineName.View() << "\", line "
       << location.SourceLine << " +" << location.RoutineLineOffset;
  return text.str();
}

}  // namespace

// Addresses from first up to end, in steps of which.Step, are looked up three ways. The one-off
// lookup runs only on every OneOffEvery-th address and otherwise copies the walk's answer. Returns
// the first disagreement in words, or an empty string when all agree.
std::string FirstDifferenceFromWalk(const TDebugBlockModule& module, const TDebugBlockIndex& index,
                                    const TMemoryReader* code, std::uintptr_t first,
                                    std::uintptr_t end, TWalkComparison which) {
  std::size_t compared = 0;
  for (std::uintptr_t address = first; address < end; address += which.Step, ++compared) {
    TCodeLocation walked, indexed, once;  // zero-filled with their padding, for comparing bytes
    std::memset(&walked, 0, sizeof walked);
    std::memset(&indexed, 0, sizeof indexed);
    std::memset(&once, 0, sizeof once);
    const bool walkFound = WalkDebugBlock(module, address, code, walked);
    const bool indexFound = index.Locate(address, code, indexed);
    bool onceFound = walkFound;
    if (compared % which.OneOffEvery == 0) {
      onceFound = LocateInDebugBlock(module, address, code, once);
    } else {
      once = walked;
    }
    // Both the found flags and every byte of the three locations must match.
    if (walkFound == indexFound && std::memcmp(&walked, &indexed, sizeof walked) == 0 &&
        walkFound == onceFound && std::memcmp(&walked, &once, sizeof walked) == 0) {
      continue;
    }
    std::ostringstream text;
    text << "at 0x" << std::hex << address << std::dec << " the walk gives "
         << Describe(walkFound, walked) << ", the index " << Describe(indexFound, indexed)
         << ", the one-off lookup " << Describe(onceFound, once);
    return text.str();
  }
  return {};
}
