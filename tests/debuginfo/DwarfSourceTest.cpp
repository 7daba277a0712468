// The module file's own debug information as a source: line programs of
// each version, routines named through their references, the COFF symbols
// where no DWARF describes the code, damaged data, the lazy first read, and
// the split of demangled names. Modules are written byte by byte.
#include <gtest/gtest.h>

#include "debuginfo/EDebugDwarfIndex.h"
#include "debuginfo/EDebugDwarfSource.h"
#include "debuginfo/EDebugLocate.h"
#include "debuginfo/EDebugRoutineNames.h"
#include "tests/debuginfo/DebugBlockWriter.h"
#include "tests/debuginfo/DwarfWriter.h"
#include "tests/debuginfo/FakeModuleAccess.h"

using namespace dwarf_writer;

namespace {

// Views the string's bytes as unsigned bytes without copying, so the span is valid only while the
// string lives.
std::span<const std::uint8_t> Bytes(const std::string& file) {
  return {reinterpret_cast<const std::uint8_t*>(file.data()), file.size()};
}

// The index is asked by offset from the image base: kCode, 0x401000, is looked up as 0x1000.
TDwarfAnswer FindAt(const TDwarfModuleIndex& index, std::uint32_t address) {
  TDwarfAnswer answer;
  index.Find(address - kImageBase, answer);
  return answer;
}

// A module of the process whose file is `file`, loaded at the file's base.
class CountingModuleAccess : public FakeModuleAccess {
 public:
  // The whole file is readable under FileName, but only its first 0x400 bytes are mapped, the size
  // PeFile pads its headers to.
  explicit CountingModuleAccess(const std::string& file) {
    Files[FileName] = file;
    SetImage(file.substr(0, 0x400));  // the headers, as they are mapped
  }
  // Counts reads of the module's own file only, so a test can tell whether opening or a lookup
  // loaded it and how often.
  std::optional<std::vector<std::uint8_t>> ReadWholeFile(const std::string& path,
                                                         std::size_t limit) const override {
    if (path == FileName) ++reads;  // the other sources look for files beside it
    return FakeModuleAccess::ReadWholeFile(path, limit);
  }
  mutable int reads = 0;
};

}  // namespace

TEST(DwarfSource, LinePrograms_EveryVersionGivesTheRowAtOrBeforeTheAddress) {
  for (std::uint16_t version : {2, 3, 4, 5}) {
    SCOPED_TRACE(version);
    const auto index = TDwarfModuleIndex::Build(Bytes(TwoRoutineModule(version)));
    ASSERT_NE(index, nullptr);
    EXPECT_TRUE(index->Figures().Complete);
    const struct {
      std::uint32_t address;
      std::uint32_t line;
    } rows[] = {{kCode, 10},        {kCode + 0x0F, 10}, {kCode + 0x10, 12},
                {kCode + 0x2F, 12}, {kCode + 0x30, 15}, {kCode + 0x3F, 15}};
    for (const auto& row : rows) {
      SCOPED_TRACE(row.address);
      const TDwarfAnswer answer = FindAt(*index, row.address);
      EXPECT_EQ(answer.Line, row.line);
      EXPECT_EQ(answer.File, "unit.cpp");
    }
    // +0x40 is the end_sequence address itself, the first byte the sequence no longer covers.
    EXPECT_EQ(FindAt(*index, kCode + 0x40).Line, 0u) << "the sequence ends before";
  }
}

// Inside +0x10 .. +0x20 the inlined TFoo::Inner wins, named through its abstract routine's
// declaration, and +0x20 falls back to Outer; from +0x80 to the last byte of .text the _AsmRoutine
// symbol names the code, its leading underscore dropped and with no entry line.
TEST(DwarfSource, Routines_TheInlinedOneInsideItsCallerNamedThroughItsDeclaration) {
  for (std::uint16_t version : {2, 4, 5}) {
    SCOPED_TRACE(version);
    const auto index = TDwarfModuleIndex::Build(Bytes(TwoRoutineModule(version)));
    ASSERT_NE(index, nullptr);
    const struct {
      std::uint32_t address;
      const char* routine;
      std::uint32_t entryLine;
      bool fromSymbols;
    } rows[] = {
        {kCode, "_Z5Outerv", 10, false},
        {kCode + 0x0F, "_Z5Outerv", 10, false},
        {kCode + 0x10, "_ZN4TFoo5InnerEv", 12, false},
        {kCode + 0x1F, "_ZN4TFoo5InnerEv", 12, false},
        {kCode + 0x20, "_Z5Outerv", 10, false},
        {kCode + 0x80, "AsmRoutine", 0, true},
        {kCode + 0xFFF, "AsmRoutine", 0, true},
    };
    for (const auto& row : rows) {
      SCOPED_TRACE(row.address);
      const TDwarfAnswer answer = FindAt(*index, row.address);
      EXPECT_EQ(answer.Routine, row.routine);
      EXPECT_EQ(answer.EntryLine, row.entryLine);
      EXPECT_EQ(answer.FromSymbols, row.fromSymbols);
    }
  }
}

// RoutineLineOffset is the line minus the routine's entry line: at +0x34 the row is 15 and Outer
// begins at 10, giving 5.
TEST(DwarfSource, OtherSource_NamesUnitClassRoutineAndLineAfterMapTd32AndJdbg) {
  CountingModuleAccess access(TwoRoutineModule());
  auto source = CreateOtherDebugSource(FakeModuleAccess::kHandle, access);
  ASSERT_NE(source, nullptr);
  EXPECT_NE(dynamic_cast<const TELDebugInfoDwarf*>(source.get()), nullptr);
  EXPECT_EQ(access.reads, 0) << "the file is read on the first lookup, not when opened";
  const struct {
    std::uint32_t address;
    const char* owner;
    const char* routine;
    int line;
    int offset;
  } rows[] = {{kCode + 0x04, "", "Outer", 10, 0},
              {kCode + 0x14, "TFoo", "Inner", 12, 0},
              {kCode + 0x34, "", "Outer", 15, 5}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.address);
    TCodeLocation location{};
    ASSERT_TRUE(LocateInOtherSource(*source, row.address, true, location));
    EXPECT_EQ(location.Precision, lpLine);
    EXPECT_EQ(location.SourceUnit.Str(), "unit.cpp");
    EXPECT_EQ(location.OwnerClass.Str(), row.owner);
    EXPECT_EQ(location.RoutineName.Str(), row.routine);
    EXPECT_EQ(location.SourceLine, row.line);
    EXPECT_EQ(location.RoutineLineOffset, row.offset);
  }
  EXPECT_EQ(access.reads, 1) << "read once";
  // No DWARF covers +0x84, so only the symbol and the .file record answer, without a line.
  TCodeLocation assembly{};
  ASSERT_TRUE(LocateInOtherSource(*source, kCode + 0x84, true, assembly));
  EXPECT_EQ(assembly.Precision, lpUnit) << "a symbol names the routine, its .file the unit";
  EXPECT_EQ(assembly.SourceUnit.Str(), "unit.cpp");
  EXPECT_EQ(assembly.RoutineName.Str(), "AsmRoutine");
  TCodeLocation before{};
  // With the module at the file's base, sixteen bytes in lies in the headers, below .text, where
  // no routine or symbol reaches.
  EXPECT_FALSE(LocateInOtherSource(*source, FakeModuleAccess::kHandle + 0x10, true, before));
}

// PeFile writes no symbol table when it has no symbols and no long names, so the source is refused
// from the headers alone.
TEST(DwarfSource, ModuleWithoutSymbolTable_IsNoSourceAndItsFileIsNotRead) {
  std::string file = PeFile({});
  CountingModuleAccess access(file);
  EXPECT_EQ(CreateOtherDebugSource(FakeModuleAccess::kHandle, access), nullptr);
  EXPECT_EQ(access.reads, 0);
  // The headers say there is a symbol table, but the file holds nothing to name.
  CountingModuleAccess empty(PeFile({}, {{".file", 0, -2, 103, "x.c"}}));
  // A lone .file record in section -2 makes a symbol table exist, so a source is made, yet nothing
  // in the file names code.
  auto source = CreateOtherDebugSource(FakeModuleAccess::kHandle, empty);
  ASSERT_NE(source, nullptr);
  TELLocationInfo info;
  EXPECT_FALSE(source->GetLocation(kCode, info));
  EXPECT_FALSE(source->GetLocation(kCode, info));
  EXPECT_EQ(empty.reads, 1) << "a file that gave nothing is not read again";
}

namespace {

// Abbreviation 1 is a unit with children whose only attribute is stmt_list as a section offset;
// the trailing zero ends the table.
const std::string kUnitAbbrev = Abbrev(1, 0x11, true, {{0x10, 0x17}}) + U8(0);  // stmt_list

std::string GoodLines() {
  TLineProgramSpec lines;
  lines.Rows = {{kCode, 10}, {kCode + 0x10, 12}};
  lines.End = kCode + 0x40;
  return LineProgram(lines);
}

// A unit whose lines are those of .debug_line, with `entries` after its own.
std::string UnitWith(const std::string& entries) {
  // The 11-byte version-4 header and the 5-byte unit entry, stmt_list 0, put the first of
  // `entries` at unit offset 16; the final zero closes the unit's children.
  return InfoUnit(4, 0, Uleb(1) + U32Bytes(0) + entries + U8(0));
}

// A module of one unit and the symbol "_Routine" at the code's start.
std::string ModuleOf(const std::string& info, const std::string& abbrevs, const std::string& lines,
                     const std::string& aranges = {}) {
  // The symbol, in section 1 at value 0, keeps kCode named however the DWARF is damaged.
  return PeFile({{".debug_info", info},
                 {".debug_abbrev", abbrevs},
                 {".debug_line", lines},
                 {".debug_aranges", aranges}},
                {{"_Routine", 0, 1, 2, {}}});
}

// .debug_aranges: the code of the unit at `unitOffset` is kCode .. +0x40.
std::string ArangesOf(std::uint32_t unitOffset) {
  // Length, version, offset and the two sizes take 12 bytes, so 4 zero bytes pad the (kCode, 0x40)
  // tuple to 16 bytes in; a (0, 0) tuple ends the set, whose length counts the 28 bytes after
  // itself.
  const std::string set = U16Bytes(2) + U32Bytes(unitOffset) + U8(4) + U8(0) + U32Bytes(0) +
                          Address(kCode) + U32Bytes(0x40) + U32Bytes(0) + U32Bytes(0);
  return U32Bytes(static_cast<std::uint32_t>(set.size())) + set;
}

}  // namespace

TEST(DwarfSource, DamagedData_GivesNoNamesFromWhatIsDamagedAndNeverReadsBeyondIt) {
  const std::string lines = GoodLines();
  // In version 4, bytes 0..3 are unit_length and 6..9 header_length, so these edits change
  // header_length's low byte or unit_length's high byte.
  std::string lyingHeader = lines;
  lyingHeader[6] = '\x7F';  // header_length far beyond the unit
  std::string lyingUnit = lines;
  lyingUnit[3] = '\x10';  // unit_length far beyond the section
  std::string lyingTables = lines;
  lyingTables[6] = '\x10';  // header_length ends inside the file table
  // Routines (abstract origin, low_pc, high_pc) whose origins loop: one
  // names itself, two name each other (entries at unit offsets 16 and 29).
  const std::string originAbbrevs =
      Abbrev(1, 0x11, true, {{0x10, 0x17}}) +
      Abbrev(2, 0x2e, false, {{0x31, 0x13}, {0x11, 0x01}, {0x12, 0x06}}) + U8(0);
  // Each routine entry is 13 bytes (code, ref4, address, 4-byte length), so after the first at 16
  // the second starts at 29.
  const std::string selfEntry = Uleb(2) + U32Bytes(16) + Address(kCode) + U32Bytes(0x10);
  const std::string pairEntries = Uleb(2) + U32Bytes(29) + Address(kCode) + U32Bytes(0x10) +
                                  Uleb(2) + U32Bytes(16) + Address(kCode + 0x10) + U32Bytes(0x10);
  // A name of DW_FORM_indirect that names DW_FORM_indirect again and again.
  const std::string indirectAbbrevs =
      Abbrev(1, 0x11, true, {{0x10, 0x17}}) + Abbrev(2, 0x2e, false, {{0x03, 0x16}}) + U8(0);
  // The version-9 unit takes 11 bytes, so the good unit after it starts at offset 11, which is why
  // its lines are found only when .debug_aranges points there.
  const struct {
    const char* name;
    std::string info;
    std::string abbrevs;
    std::string lines;
    bool linesKept;
    std::string aranges = {};
  } rows[] = {
      {"line header length past the unit", UnitWith(""), kUnitAbbrev, lyingHeader, false},
      {"line unit length past the section", UnitWith(""), kUnitAbbrev, lyingUnit, false},
      {"line tables past the header length", UnitWith(""), kUnitAbbrev, lyingTables, false},
      {"line program cut short", UnitWith(""), kUnitAbbrev, lines.substr(0, lines.size() - 9),
       false},
      {"empty unit before a good one", InfoUnit(4, 0, "") + UnitWith(""), kUnitAbbrev, lines, true},
      {"unit length past the section", U32Bytes(0x1000) + U16Bytes(4), kUnitAbbrev, lines, false},
      {"unit of version 9", U32Bytes(7) + U16Bytes(9) + U32Bytes(0) + U8(4), kUnitAbbrev, lines,
       false},
      {"unit of version 9 before one with address ranges",
       U32Bytes(7) + U16Bytes(9) + U32Bytes(0) + U8(4) + UnitWith(""), kUnitAbbrev, lines, true,
       ArangesOf(0) + ArangesOf(11)},
      {"entry of no abbreviation", UnitWith(Uleb(7)), kUnitAbbrev, lines, true},
      {"abbreviations without their end", UnitWith(""), kUnitAbbrev.substr(0, 5), lines, false},
      {"abstract origin of itself", UnitWith(selfEntry), originAbbrevs, lines, true},
      {"two routines naming each other", UnitWith(pairEntries), originAbbrevs, lines, true},
      {"indirect form naming itself", UnitWith(Uleb(2) + std::string(64, '\x16')), indirectAbbrevs,
       lines, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string file = ModuleOf(row.info, row.abbrevs, row.lines, row.aranges);
    const auto index = TDwarfModuleIndex::Build(Bytes(file));
    ASSERT_NE(index, nullptr) << "its symbols still name the code";
    const TDwarfAnswer answer = FindAt(*index, kCode + 4);
    EXPECT_EQ(answer.Routine, "Routine");
    EXPECT_TRUE(answer.FromSymbols) << "no DWARF routine comes out of the damage";
    EXPECT_EQ(answer.Line, row.linesKept ? 10u : 0u);
    // Every cut of the file is read inside what is left of it.
    for (std::size_t length = 0; length < file.size(); length += 29) {
      // A cut may fail to build; any index that does build must still answer a lookup.
      const auto partial = TDwarfModuleIndex::Build(Bytes(file.substr(0, length)));
      if (partial) FindAt(*partial, kCode + 4);
    }
  }
  const auto good = TDwarfModuleIndex::Build(Bytes(ModuleOf(UnitWith(""), kUnitAbbrev, lines)));
  ASSERT_NE(good, nullptr);
  EXPECT_TRUE(good->Figures().Complete);
  EXPECT_EQ(FindAt(*good, kCode + 0x14).Line, 12u) << "the undamaged module, for comparison";
}

// Each limit is set alone, the second after resetting to defaults, so each incomplete index is due
// to that one limit.
TEST(DwarfSource, IndexLimits_CapWhatIsKeptAndSayTheIndexIsIncomplete) {
  TDwarfIndexLimits limits;
  limits.Rows = 1;
  const auto index = TDwarfModuleIndex::Build(Bytes(TwoRoutineModule()), limits);
  ASSERT_NE(index, nullptr);
  EXPECT_FALSE(index->Figures().Complete);
  EXPECT_LE(index->Figures().Rows, 1u);
  limits = {};
  limits.Scan.Routines = 1;
  const auto fewer = TDwarfModuleIndex::Build(Bytes(TwoRoutineModule()), limits);
  ASSERT_NE(fewer, nullptr);
  EXPECT_FALSE(fewer->Figures().Complete);
  EXPECT_EQ(fewer->Figures().Routines, 1u);
}

// The owner is the qualifier before the last :: outside template arguments, anonymous namespaces
// dropped; .part.0 clones, ABI tags and stdcall or fastcall @ decorations are stripped, template
// arguments stay, and a name that fails to demangle comes back unchanged.
TEST(RoutineNames, DemangledAndSplitAsTheDebugBlockGeneratorSplitsThem) {
  const struct {
    const char* stored;
    const char* owner;
    const char* routine;
  } rows[] = {
      {"_ZN2ns4TDoc4SaveEi", "ns::TDoc", "Save"},
      {"_ZN12_GLOBAL__N_115SaveTheDocumentEv", "", "SaveTheDocument"},
      {"main", "", "main"},
      {"_ZNK3Foo3BarEv", "Foo", "Bar"},
      {"_ZN3FooplERKS_", "Foo", "operator+"},
      {"_ZN3FooclEv", "Foo", "operator()"},
      {"_ZN3FooltERKS_", "Foo", "operator<"},
      {"_ZN3Foo3BarB5cxx11Ev", "Foo", "Bar"},
      {"_Z3maxIiET_S0_S0_", "", "max<int>"},
      {"_ZNSt6vectorIiSaIiEE9push_backERKi", "std::vector<int, std::allocator<int> >", "push_back"},
      {"_Z3foov.part.0", "", "foo"},
      {"_ZN12_GLOBAL__N_111VisitWindowEP6HWND__l@8", "", "VisitWindow"},
      {"Foo@12", "", "Foo"},
      {"@Fast@8", "", "Fast"},
      {"call_thread_func", "", "call_thread_func"},
      {"_Znot_a_name", "", "_Znot_a_name"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.stored);
    const TRoutineParts parts = SplitRoutineName(DemangledRoutineName(row.stored));
    EXPECT_EQ(parts.Owner, row.owner);
    EXPECT_EQ(parts.Routine, row.routine);
  }
  // Owner and routine are joined with a dot, and an empty owner leaves the routine alone.
  EXPECT_EQ(ProcedureNameOf({"ns::TDoc", "Save"}), "ns::TDoc.Save");
  EXPECT_EQ(ProcedureNameOf({"", "main"}), "main");
}
