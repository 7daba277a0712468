/*
 * Scans .debug_info for what naming addresses needs. Each unit is read with its own abbreviation
 * table. Its first entry, when it carries a unit tag, gives the unit's bases, code ranges and line
 * program offset. Routine entries (subprograms, inlined subroutines, entry points) are kept with
 * their code ranges in the scan's Routines and RoutineRanges. After all units come .debug_aranges
 * ranges for units that gave none, and then the names. Names are resolved last because a routine's
 * name may come from the entry its abstract origin or specification refers to, and that entry may
 * be read later.
 */
#include "debuginfo/EDebugDwarfUnits.h"

#include <algorithm>
#include <limits>

namespace {

// Tags and attributes (DWARF 5, sections 7.5.3 and 7.5.4).
constexpr std::uint64_t kTagEntryPoint = 0x03, kTagInlinedSubroutine = 0x1d, kTagCompileUnit = 0x11,
                        kTagSubprogram = 0x2e, kTagPartialUnit = 0x3c, kTagSkeletonUnit = 0x4a;
// Attribute codes. The MIPS linkage name code is read the same way as the standard linkage name.
constexpr std::uint64_t kAtName = 0x03, kAtStmtList = 0x10, kAtLowPc = 0x11, kAtHighPc = 0x12,
                        kAtAbstractOrigin = 0x31, kAtSpecification = 0x47, kAtRanges = 0x55,
                        kAtLinkageName = 0x6e, kAtStrOffsetsBase = 0x72, kAtAddrBase = 0x73,
                        kAtRnglistsBase = 0x74, kAtMipsLinkageName = 0x2007;
// Unit types of version 5 headers.
constexpr std::uint8_t kUnitCompile = 1, kUnitType = 2, kUnitSkeleton = 4, kUnitSplitCompile = 5,
                       kUnitSplitType = 6;
// Range list entries of .debug_rnglists.
enum : std::uint8_t {
  kRleEnd = 0,
  kRleBaseAddressx = 1,
  kRleStartxEndx = 2,
  kRleStartxLength = 3,
  kRleOffsetPair = 4,
  kRleBaseAddress = 5,
  kRleStartEnd = 6,
  kRleStartLength = 7,
};

// Abbreviation codes above this are not used by any producer: damage.
constexpr std::uint64_t kAbbrevCodeLimit = 1u << 16;
// Caps the attribute specs one abbreviation table keeps. Reaching the cap ends the table with the
// abbreviations read before it.
constexpr std::size_t kAttributeLimit = 1u << 20;  // per table
// How many references a name may be followed through (cycles end here).
constexpr int kReferenceSteps = 16;
// The Origin of an entry that refers to no other.
constexpr std::uint64_t kNoReference = std::numeric_limits<std::uint64_t>::max();

// Implicit holds the value of a DW_FORM_implicit_const attribute, which the abbreviation stores
// instead of the entry.
struct TAttributeSpec {
  std::uint64_t Name;
  std::uint64_t Form;
  std::int64_t Implicit;
};

// Present tells a defined code from the empty slots that resizing ByCode leaves.
struct TAbbrev {
  std::uint64_t Tag = 0;
  bool Present = false;
  bool Children = false;
  std::uint32_t FirstAttribute = 0;
  std::uint32_t AttributeCount = 0;
  // The bytes every entry of this abbreviation takes when all its forms have
  // one size: such entries of uninteresting tags are passed in one step.
  std::size_t FixedSize = 0;
  // False when a form's size depends on the entry's bytes. Sizeless forms add 0 and keep it true.
  bool AllFixed = true;
};

struct TAbbrevTable {
  // Indexed directly by code, which is why codes at or above kAbbrevCodeLimit end the table: they
  // bound this vector's size.
  std::vector<TAbbrev> ByCode;
  std::vector<TAttributeSpec> Attributes;

  // Null for an unknown code; the unit scan stops there.
  const TAbbrev* Find(std::uint64_t code) const {
    return code < ByCode.size() && ByCode[code].Present ? &ByCode[code] : nullptr;
  }
};

bool IsRoutineTag(std::uint64_t tag) {
  return tag == kTagSubprogram || tag == kTagInlinedSubroutine || tag == kTagEntryPoint;
}
bool IsUnitTag(std::uint64_t tag) {
  return tag == kTagCompileUnit || tag == kTagPartialUnit || tag == kTagSkeletonUnit;
}

// Reads declarations from the offset until code 0, a code at or above the limit, a failed read, or
// the attribute cap. Whatever was read before the stop stays in the table.
void ReadAbbrevTable(std::span<const std::uint8_t> section, std::uint64_t offset,
                     const TDwarfUnitContext& unit, TAbbrevTable& table) {
  if (offset >= section.size()) return;
  TDwarfCursor cursor(section);
  cursor.Seek(static_cast<std::size_t>(offset));
  while (!cursor.AtEnd()) {
    const std::uint64_t code = cursor.Uleb();
    if (code == 0 || code >= kAbbrevCodeLimit) return;
    TAbbrev abbrev;
    abbrev.Present = true;
    abbrev.Tag = cursor.Uleb();
    abbrev.Children = cursor.U8() != 0;
    abbrev.FirstAttribute = static_cast<std::uint32_t>(table.Attributes.size());
    for (;;) {
      // Braced initialization evaluates left to right, so the name is read before the form. A pair
      // of zeros ends the list.
      TAttributeSpec spec{cursor.Uleb(), cursor.Uleb(), 0};
      if (cursor.Failed() || (spec.Name == 0 && spec.Form == 0)) break;
      if (spec.Form == DwarfForm::ImplicitConst) spec.Implicit = cursor.Sleb();
      if (table.Attributes.size() >= kAttributeLimit) return;
      // A form's size can depend on the unit's address size and offset width, so fixed sizes are
      // worked out for this unit.
      const std::size_t size = FixedFormSize(spec.Form, unit);
      if (size == 0 && !IsSizelessForm(spec.Form)) abbrev.AllFixed = false;
      abbrev.FixedSize += size;
      table.Attributes.push_back(spec);
    }
    if (cursor.Failed()) return;
    abbrev.AttributeCount =
        static_cast<std::uint32_t>(table.Attributes.size()) - abbrev.FirstAttribute;
    // Grows the table to reach the code: code 5 in a table of size 3 makes it size 6, with slots 3
    // and 4 left not Present.
    if (code >= table.ByCode.size()) table.ByCode.resize(static_cast<std::size_t>(code) + 1);
    // A code defined twice keeps its first definition.
    if (!table.ByCode[code].Present) table.ByCode[code] = abbrev;
  }
}

// A routine entry as read, before its name is resolved.
struct TRoutineEntry {
  // Where the entry's code starts. An origin reference is matched against this value.
  std::uint64_t Offset = 0;  // in .debug_info
  std::string_view Name;
  std::string_view Linkage;
  std::uint64_t Origin = kNoReference;  // abstract origin or specification
};

// The attributes of one entry that a unit or a routine needs.
struct TEntryValues {
  TDwarfValue Name, Linkage, LowPc, HighPc, Ranges, StmtList, StrOffsetsBase, AddrBase,
      RnglistsBase, Origin;
  bool HasLowPc = false, HasHighPc = false, HasRanges = false;
};

// Reads every attribute in the abbreviation's order, because each one has to be passed over, and
// keeps the ones a unit or routine needs. A later duplicate attribute replaces an earlier one.
// False on a failed read.
bool ReadEntry(TDwarfCursor& cursor, const TAbbrevTable& table, const TAbbrev& abbrev,
               const TDwarfUnitContext& unit, TEntryValues& values) {
  for (std::uint32_t i = 0; i < abbrev.AttributeCount; ++i) {
    const TAttributeSpec& spec = table.Attributes[abbrev.FirstAttribute + i];
    const TDwarfValue value = ReadDwarfForm(cursor, spec.Form, spec.Implicit, unit);
    if (cursor.Failed()) return false;
    switch (spec.Name) {
      case kAtName:
        values.Name = value;
        break;
      case kAtLinkageName:
      case kAtMipsLinkageName:
        values.Linkage = value;
        break;
      case kAtLowPc:
        values.LowPc = value;
        values.HasLowPc = true;
        break;
      case kAtHighPc:
        values.HighPc = value;
        values.HasHighPc = true;
        break;
      case kAtRanges:
        values.Ranges = value;
        values.HasRanges = true;
        break;
      case kAtStmtList:
        values.StmtList = value;
        break;
      case kAtStrOffsetsBase:
        values.StrOffsetsBase = value;
        break;
      case kAtAddrBase:
        values.AddrBase = value;
        break;
      case kAtRnglistsBase:
        values.RnglistsBase = value;
        break;
      case kAtAbstractOrigin:
      case kAtSpecification:
        // Only a reference is kept, so Origin is either a reference or still None.
        if (value.Kind == TDwarfValueKind::Reference) values.Origin = value;
        break;
      default:
        break;
    }
  }
  return true;
}

// The code ranges an entry's low, high and ranges attributes give.
void EntryRanges(const TEntryValues& values, const TDwarfSections& sections,
                 const TDwarfUnitContext& unit, std::vector<TDwarfRange>& ranges) {
  // The vector is reused across entries, so it is cleared first: an entry without code must not
  // keep the ranges of the entry before it.
  ranges.clear();
  // Ranges take precedence over low and high when an entry has both.
  if (values.HasRanges) {
    ReadDwarfRanges(values.Ranges, sections, unit, ranges);
    return;
  }
  std::uint64_t low = 0;
  if (!values.HasLowPc || !values.HasHighPc || !DwarfAddress(values.LowPc, sections, unit, low))
    return;
  std::uint64_t high = 0;
  // A constant high_pc is a length from low: low 0x1000 with high 0x20 gives [0x1000, 0x1020).
  if (values.HighPc.Kind == TDwarfValueKind::Constant) {
    high = low + values.HighPc.Number;
  } else if (!DwarfAddress(values.HighPc, sections, unit, high)) {
    return;
  }
  // An empty or reversed range is dropped.
  if (high > low) ranges.push_back({low, high});
}

// Size 4 gives 0xFFFFFFFF. Size 8 is handled on its own because a shift by 64 bits is undefined.
std::uint64_t AllOnes(std::uint8_t addressSize) {
  return addressSize >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * addressSize)) - 1;
}

// Reads .debug_ranges (before version 5) as pairs of addresses. A pair whose start is all ones
// sets a new base, taken from its end; other pairs are offsets from the base; (0, 0) ends the
// list. With base 0x401000, the pair (0x10, 0x40) gives [0x401010, 0x401040).
void ReadOldRanges(std::uint64_t offset, const TDwarfSections& sections,
                   const TDwarfUnitContext& unit, std::vector<TDwarfRange>& ranges) {
  if (offset >= sections.Ranges.size()) return;
  TDwarfCursor cursor(sections.Ranges);
  cursor.Seek(static_cast<std::size_t>(offset));
  // The base starts as the unit's base address, which ReadUnitEntry takes from the unit's low_pc.
  std::uint64_t base = unit.BaseAddress;
  const std::uint64_t selection = AllOnes(unit.AddressSize);
  while (!cursor.AtEnd()) {
    const std::uint64_t start = cursor.Address(unit.AddressSize);
    const std::uint64_t end = cursor.Address(unit.AddressSize);
    if (cursor.Failed() || (start == 0 && end == 0)) return;
    if (start == selection) {
      base = end;
    } else if (end > start) {
      ranges.push_back({base + start, base + end});
    }
  }
}

// Reads a version 5 range list. Each entry starts with a kind byte that decides its operands, and
// base stays in effect until a later base entry replaces it.
void ReadRangeList(std::uint64_t offset, const TDwarfSections& sections,
                   const TDwarfUnitContext& unit, std::vector<TDwarfRange>& ranges) {
  if (offset >= sections.RngLists.size()) return;
  TDwarfCursor cursor(sections.RngLists);
  cursor.Seek(static_cast<std::size_t>(offset));
  std::uint64_t base = unit.BaseAddress;
  // Looks up an address index in .debug_addr. When the lookup fails the address is 0.
  const auto indexed = [&](std::uint64_t index) {
    std::uint64_t address = 0;
    DwarfAddress(TDwarfValue{TDwarfValueKind::AddressIndex, index, {}}, sections, unit, address);
    return address;
  };
  const auto add = [&](std::uint64_t start, std::uint64_t end) {
    if (end > start) ranges.push_back({start, end});
  };
  while (!cursor.AtEnd()) {
    switch (cursor.U8()) {
      case kRleEnd:
        return;
      case kRleBaseAddressx:
        base = indexed(cursor.Uleb());
        break;
      case kRleStartxEndx: {
        const std::uint64_t start = indexed(cursor.Uleb());
        add(start, indexed(cursor.Uleb()));
        break;
      }
      case kRleStartxLength: {
        const std::uint64_t start = indexed(cursor.Uleb());
        add(start, start + cursor.Uleb());
        break;
      }
      // An offset pair is relative to the current base, which a base entry may have changed
      // earlier in the list.
      case kRleOffsetPair: {
        const std::uint64_t start = cursor.Uleb();
        add(base + start, base + cursor.Uleb());
        break;
      }
      case kRleBaseAddress:
        base = cursor.Address(unit.AddressSize);
        break;
      case kRleStartEnd: {
        const std::uint64_t start = cursor.Address(unit.AddressSize);
        add(start, cursor.Address(unit.AddressSize));
        break;
      }
      case kRleStartLength: {
        const std::uint64_t start = cursor.Address(unit.AddressSize);
        add(start, start + cursor.Uleb());
        break;
      }
      // An unknown kind ends the list, since the size of its operands is unknown.
      default:
        return;
    }
  }
}

// The unit ranges .debug_aranges gives, for units whose entry gives none.
void ReadAranges(const TDwarfSections& sections, std::vector<std::uint64_t>& unitOffsets,
                 std::vector<std::vector<TDwarfRange>>& unitRanges) {
  // Each set holds a header (length, version, unit offset, address size, segment selector size),
  // padding, then (address, length) tuples up to a (0, 0) tuple.
  TDwarfCursor section(sections.Aranges);
  while (!section.AtEnd()) {
    std::uint64_t length = section.U32();
    const bool wide = length == 0xFFFFFFFF;
    if (wide) length = section.U64();
    // A set length of 0, or one past the section's end, leaves no way to find the next set, so the
    // reading ends.
    if (section.Failed() || length > section.Remaining() || length == 0) return;
    const std::size_t start = section.Position();
    TDwarfCursor set(sections.Aranges.subspan(start, static_cast<std::size_t>(length)));
    // The section cursor is moved to the next set first, so that a set with a bad header can be
    // passed over by continue.
    section.Seek(start + static_cast<std::size_t>(length));
    set.U16();  // version
    const std::uint64_t unitOffset = set.Offset(wide);
    const std::uint8_t addressSize = set.U8();
    set.U8();  // segment selector size
    const std::size_t tuple = std::size_t{addressSize} * 2;
    if (set.Failed() || addressSize == 0 || addressSize > 8) continue;
    // Tuples are aligned to their own size from the set's start (the
    // header of 4 + 2 + 4 + 1 + 1 bytes is followed by padding).
    const std::size_t headerEnd = set.Position() + (wide ? 12 : 4);
    // The subspan begins after the length field (4 or 12 bytes), so the position is shifted to the
    // set's true start, rounded up to a multiple of the tuple size, and shifted back. For 32-bit
    // DWARF with address size 4, 8 + 4 = 12 rounds up to 16, so the tuples start at 12 in the
    // subspan.
    set.Seek((headerEnd + tuple - 1) / tuple * tuple - (wide ? 12 : 4));
    std::vector<TDwarfRange> ranges;
    while (!set.AtEnd()) {
      const std::uint64_t low = set.Address(addressSize);
      const std::uint64_t size = set.Address(addressSize);
      if (set.Failed() || (low == 0 && size == 0)) break;
      ranges.push_back({low, low + size});
    }
    // Sets stay in section order, each with its unit offset. A set with no tuples still gives an
    // empty list.
    unitOffsets.push_back(unitOffset);
    unitRanges.push_back(std::move(ranges));
  }
}

// Keeps the state a scan carries across units. unitOffsets_ runs in step with scan_.Units;
// entries_ holds every routine entry, including ones without code; routineEntries_ runs in step
// with scan_.Routines.
class TInfoScanner {
 public:
  TInfoScanner(const TDwarfSections& sections, const TDwarfScanLimits& limits, TDwarfInfoScan& scan)
      : sections_(sections), limits_(limits), scan_(scan) {}

  void Run() {
    TDwarfCursor section(sections_.Info);
    // A unit that cannot be read is passed over: its length says where the
    // next one begins. A limit reached ends the scan.
    while (!section.AtEnd() && !limitReached_) {
      const std::size_t unitStart = section.Position();
      std::uint64_t length = section.U32();
      TDwarfUnitContext unit;
      unit.Wide = length == 0xFFFFFFFF;
      if (unit.Wide) length = section.U64();
      if (section.Failed() || length > section.Remaining()) {
        scan_.Complete = false;
        break;
      }
      const std::size_t unitEnd = section.Position() + static_cast<std::size_t>(length);
      // The cursor spans the section up to the unit's end, not a subspan, so its positions are
      // .debug_info offsets. That is what lets an entry's offset match the references that point
      // at it.
      TDwarfCursor cursor(sections_.Info.first(unitEnd));
      cursor.Seek(section.Position());
      // The section cursor moves past the unit before the unit is read, so damage inside one unit
      // does not stop the units after it.
      section.Seek(unitEnd);
      unit.UnitOffset = unitStart;
      if (!ReadUnit(cursor, unit)) scan_.Complete = false;
    }
    // Aranges are matched against unitOffsets_, so all units have to be read first. Names come
    // after that, once entries_ holds every routine entry.
    AddArangesWhereMissing();
    ResolveNames();
  }

 private:
  bool ReadUnit(TDwarfCursor& cursor, TDwarfUnitContext& unit) {
    unit.Version = cursor.U16();
    if (unit.Version < 2 || unit.Version > 5) return false;
    std::uint64_t abbrevOffset = 0;
    // Version 5 stores unit type, address size and then the abbreviation offset. Versions 2 to 4
    // store the abbreviation offset before the address size.
    if (unit.Version >= 5) {
      const std::uint8_t type = cursor.U8();
      unit.AddressSize = cursor.U8();
      abbrevOffset = cursor.Offset(unit.Wide);
      // Skeleton and split units carry an 8-byte unit id; type units carry a signature and a type
      // offset. These are read to bring the cursor to the first entry.
      if (type == kUnitSkeleton || type == kUnitSplitCompile) cursor.U64();  // unit id
      if (type == kUnitType || type == kUnitSplitType) {
        cursor.U64();  // type signature
        cursor.Offset(unit.Wide);
      }
      if (type < kUnitCompile || type > kUnitSplitType) return false;
    } else {
      abbrevOffset = cursor.Offset(unit.Wide);
      unit.AddressSize = cursor.U8();
    }
    // An address size from 1 to 8 is required, because addresses are read with at most 8 bytes.
    if (cursor.Failed() || unit.AddressSize == 0 || unit.AddressSize > 8) return false;

    TAbbrevTable table;
    ReadAbbrevTable(sections_.Abbrev, abbrevOffset, unit, table);
    TDwarfUnitRecord record;
    record.AddressSize = unit.AddressSize;
    // A unit's routine ranges are stored together, starting here.
    record.FirstRoutineRange = scan_.RoutineRanges.size();
    bool first = true;
    std::vector<TDwarfRange> ranges;
    while (!cursor.AtEnd()) {
      const std::size_t entryOffset = cursor.Position();
      const std::uint64_t code = cursor.Uleb();
      // A null entry closes a list of children and has no attributes.
      if (code == 0) continue;  // the end of a list of children
      const TAbbrev* abbrev = table.Find(code);
      // Without its abbreviation an entry's size cannot be known, so the rest of the unit is
      // dropped. The record below is still stored.
      if (!abbrev) break;
      // Only a first entry with a unit tag is the unit entry. A unit tag met later is passed over
      // like any entry that is not a routine.
      const bool unitEntry = first && IsUnitTag(abbrev->Tag);
      first = false;
      if (!unitEntry && !IsRoutineTag(abbrev->Tag)) {
        // When every form has a fixed size, the entry is passed in one step. Otherwise each form
        // is read to learn its length.
        if (abbrev->AllFixed) {
          cursor.Skip(abbrev->FixedSize);
        } else {
          for (std::uint32_t i = 0; i < abbrev->AttributeCount && !cursor.Failed(); ++i) {
            const TAttributeSpec& spec = table.Attributes[abbrev->FirstAttribute + i];
            ReadDwarfForm(cursor, spec.Form, spec.Implicit, unit);
          }
        }
        continue;
      }
      TEntryValues values;
      if (!ReadEntry(cursor, table, *abbrev, unit, values)) break;
      if (unitEntry) {
        ReadUnitEntry(values, unit, record);
        continue;
      }
      // AddRoutine fails only when a limit is reached.
      if (!AddRoutine(entryOffset, values, unit, ranges)) break;
    }
    record.RoutineRangeCount = scan_.RoutineRanges.size() - record.FirstRoutineRange;
    // The record is stored even when reading stopped early, which keeps Units and unitOffsets_ in
    // step. Units are read in section order, so unitOffsets_ stays ascending, which the search in
    // AddArangesWhereMissing needs.
    scan_.Units.push_back(std::move(record));
    unitOffsets_.push_back(unit.UnitOffset);
    return !cursor.Failed() && !limitReached_;
  }

  // The string offsets, address and range list bases are set before low_pc and the ranges are
  // resolved, because those lookups can depend on them. The unit's low_pc becomes the base for its
  // range lists.
  void ReadUnitEntry(const TEntryValues& values, TDwarfUnitContext& unit,
                     TDwarfUnitRecord& record) {
    if (values.StrOffsetsBase.Kind != TDwarfValueKind::None)
      unit.StrOffsetsBase = values.StrOffsetsBase.Number;
    if (values.AddrBase.Kind != TDwarfValueKind::None) unit.AddrBase = values.AddrBase.Number;
    if (values.RnglistsBase.Kind != TDwarfValueKind::None)
      unit.RngListsBase = values.RnglistsBase.Number;
    std::uint64_t base = 0;
    if (values.HasLowPc && DwarfAddress(values.LowPc, sections_, unit, base))
      unit.BaseAddress = base;
    EntryRanges(values, sections_, unit, record.Ranges);
    // A line program offset may come as a section offset or as a constant, depending on the form
    // its version uses.
    if (values.StmtList.Kind == TDwarfValueKind::SectionOffset ||
        values.StmtList.Kind == TDwarfValueKind::Constant) {
      record.HasLines = true;
      record.LineOffset = values.StmtList.Number;
    }
  }

  bool AddRoutine(std::size_t entryOffset, const TEntryValues& values,
                  const TDwarfUnitContext& unit, std::vector<TDwarfRange>& ranges) {
    // Every routine entry counts against this limit, including ones without code, because they may
    // be the origin that names another entry.
    if (entries_.size() >= limits_.Entries) {
      limitReached_ = true;
      return false;
    }
    TRoutineEntry entry;
    entry.Offset = entryOffset;
    entry.Name = DwarfText(values.Name, sections_, unit);
    entry.Linkage = DwarfText(values.Linkage, sections_, unit);
    if (values.Origin.Kind == TDwarfValueKind::Reference) entry.Origin = values.Origin.Number;
    entries_.push_back(entry);
    EntryRanges(values, sections_, unit, ranges);
    // An entry without code, such as an abstract instance, is kept only for name lookups.
    if (ranges.empty()) return true;
    if (scan_.Routines.size() >= limits_.Routines ||
        scan_.RoutineRanges.size() + ranges.size() > limits_.RoutineRanges) {
      limitReached_ = true;
      return false;
    }
    const auto routine = static_cast<std::uint32_t>(scan_.Routines.size());
    // The routine's entry is the low of its first range. Its name is left empty until
    // ResolveNames.
    scan_.Routines.push_back({{}, ranges.front().Low});
    routineEntries_.push_back(entries_.size() - 1);
    for (const TDwarfRange& range : ranges) scan_.RoutineRanges.push_back({range, routine});
    return true;
  }

  void AddArangesWhereMissing() {
    if (sections_.Aranges.empty()) return;
    std::vector<std::uint64_t> offsets;
    std::vector<std::vector<TDwarfRange>> ranges;
    ReadAranges(sections_, offsets, ranges);
    for (std::size_t i = 0; i < offsets.size(); ++i) {
      // Finds the scanned unit a set names by its offset. Sets naming no scanned unit are ignored.
      const auto unit = std::lower_bound(unitOffsets_.begin(), unitOffsets_.end(), offsets[i]);
      if (unit == unitOffsets_.end() || *unit != offsets[i]) continue;
      TDwarfUnitRecord& record = scan_.Units[static_cast<std::size_t>(unit - unitOffsets_.begin())];
      // Only a unit that got no ranges from its own entry takes the set's ranges.
      if (record.Ranges.empty()) record.Ranges = std::move(ranges[i]);
    }
  }

  // The entry at a .debug_info offset among the routine entries (which were
  // read in offset order).
  const TRoutineEntry* EntryAt(std::uint64_t offset) const {
    // The entries are in ascending offset order, because offsets grow within a unit and units are
    // read in section order.
    const auto found = std::lower_bound(
        entries_.begin(), entries_.end(), offset,
        [](const TRoutineEntry& entry, std::uint64_t at) { return entry.Offset < at; });
    return found != entries_.end() && found->Offset == offset ? &*found : nullptr;
  }

  // Its own linkage name, else what its origin is named, else its own name.
  std::string_view NameOf(const TRoutineEntry& entry) const {
    const TRoutineEntry* current = &entry;
    std::string_view plain;
    // Follows origins for at most kReferenceSteps steps. The first linkage name found wins;
    // otherwise the plain name of the last entry reached is used. If an inlined entry has no names
    // and its origin has only "f", the result is "f".
    for (int step = 0; current && step < kReferenceSteps; ++step) {
      if (!current->Linkage.empty()) return current->Linkage;
      if (plain.empty()) plain = current->Name;
      if (current->Origin == kNoReference) break;
      const TRoutineEntry* origin = EntryAt(current->Origin);
      // An origin's plain name is preferred to the referring entry's own.
      if (origin && !origin->Name.empty()) plain = origin->Name;
      current = origin;
    }
    return plain;
  }

  // Routines and routineEntries_ run in step, so the routine at each index takes the name of the
  // entry recorded at that index.
  void ResolveNames() {
    for (std::size_t i = 0; i < routineEntries_.size(); ++i)
      scan_.Routines[i].Name = NameOf(entries_[routineEntries_[i]]);
  }

  const TDwarfSections& sections_;
  const TDwarfScanLimits& limits_;
  TDwarfInfoScan& scan_;
  bool limitReached_ = false;
  std::vector<std::uint64_t> unitOffsets_;  // of the units in scan_.Units
  std::vector<TRoutineEntry> entries_;
  std::vector<std::size_t> routineEntries_;  // the entry of each routine
};

}  // namespace

// Before version 5, a section offset or constant is an offset into .debug_ranges. In version 5 a
// section offset points into .debug_rnglists directly, and a list index selects an offset from the
// table at RngListsBase; that offset is relative to the same base.
void ReadDwarfRanges(const TDwarfValue& value, const TDwarfSections& sections,
                     const TDwarfUnitContext& unit, std::vector<TDwarfRange>& ranges) {
  if (unit.Version < 5) {
    if (value.Kind == TDwarfValueKind::SectionOffset || value.Kind == TDwarfValueKind::Constant)
      ReadOldRanges(value.Number, sections, unit, ranges);
    return;
  }
  if (value.Kind == TDwarfValueKind::SectionOffset) {
    ReadRangeList(value.Number, sections, unit, ranges);
  } else if (value.Kind == TDwarfValueKind::ListIndex) {
    const std::size_t width = unit.Wide ? 8 : 4;
    TDwarfCursor table(sections.RngLists);
    // Keeps index * width within the section's size, so the product cannot overflow.
    if (value.Number > sections.RngLists.size() / width) return;
    table.Seek(static_cast<std::size_t>(unit.RngListsBase + value.Number * width));
    const std::uint64_t offset = table.Offset(unit.Wide);
    if (!table.Failed()) ReadRangeList(unit.RngListsBase + offset, sections, unit, ranges);
  }
}

void ScanDwarfInfo(const TDwarfSections& sections, const TDwarfScanLimits& limits,
                   TDwarfInfoScan& scan) {
  // One scanner runs per call; the results go into the scan that was passed in.
  TInfoScanner(sections, limits, scan).Run();
}
