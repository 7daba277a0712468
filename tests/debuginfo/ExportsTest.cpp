/*
 * Checks how exported names become code locations. ParseExportedName is run over a table of
 * dotted, decorated and plain names. The fixture DLL's export table is read into a function list,
 * and addresses inside each export are located through LocateInModule, which measures procedures
 * by their exports. SetUp loads the library and reads its exports before any test body runs, and
 * TearDown frees it. The last test builds a list by hand so that one range ends past the 32-bit
 * limit.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include "debuginfo/EDebugLocate.h"
#include "platform/memory/LiveMemory.h"

TEST(ExportedNames, Parse_Table) {
  // Each row gives a name and what it should split into. A first dotted or @-separated part
  // becomes the unit with ".cpp" added, as in "Unit.Routine" to "Unit.cpp". A doubled @ comes out
  // as a leading underscore. A trailing "@12" or "@$" is dropped. Four dotted parts, a "?" name,
  // or a decorated name with no "$" signature all give lpNone.
  struct Row {
    const char* name;
    TLocationPrecision precision;
    const char *unit, *ownerClass, *routine;
  } rows[] = {
      {"Unit.TClass.Method", lpUnit, "Unit.cpp", "TClass", "Method"},
      {"Unit.Routine", lpUnit, "Unit.cpp", "", "Routine"},
      {"Unit.TClass.Method@12", lpUnit, "Unit.cpp", "TClass", "Method"},
      {"A.B.C.D", lpNone, "", "", ""},
      {"PlainRoutine", lpRoutine, "", "", "PlainRoutine"},
      {"?Mangled@@YAXXZ", lpNone, "", "", ""},
      {"@Unit@TClass@Method$qqrv", lpUnit, "Unit.cpp", "TClass", "Method"},
      {"@Unit@Routine$qqri", lpUnit, "Unit.cpp", "", "Routine"},
      {"@Unit@TClass@Method@$qqrv", lpUnit, "Unit.cpp", "TClass", "Method"},
      {"@Unit@@Helper$qqrv", lpUnit, "Unit.cpp", "", "_Helper"},
      {"@$xp$TClass", lpNone, "", "", ""},
      {"@Unit@TClass@NoSignature", lpNone, "", "", ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // A fresh zeroed location for each row, so no field carries over from the row before.
    TCodeLocation location{};
    ParseExportedName(row.name, location);
    EXPECT_EQ(location.Precision, row.precision);
    EXPECT_EQ(location.SourceUnit.Str(), row.unit);
    EXPECT_EQ(location.OwnerClass.Str(), row.ownerClass);
    EXPECT_EQ(location.RoutineName.Str(), row.routine);
  }
}

namespace {

class ExportsFixture : public testing::Test {
 protected:
  void SetUp() override {
    module_ = LoadLibraryA("debuginfo_exports_fixture.dll");
    ASSERT_NE(module_, nullptr);
    // The export list is read through live memory at the loaded module's base.
    functions_ = ReadExportedFunctions(LiveMemory(), Handle());
    ASSERT_TRUE(functions_);
  }
  void TearDown() override {
    if (module_) FreeLibrary(module_);
  }
  std::uintptr_t Handle() const { return reinterpret_cast<std::uintptr_t>(module_); }
  // Calls the export and returns the address it reports. The tests locate that address and expect
  // it back as CodeAddress, so each export must report a point within its own code.
  std::uintptr_t InsideOf(const char* internalName) const {
    using Routine = std::uintptr_t (*)();
    auto routine =
        reinterpret_cast<Routine>(reinterpret_cast<void*>(GetProcAddress(module_, internalName)));
    return routine();
  }
  // The view holds only the export list, with no debug block, so exports are the only names
  // LocateInModule can find. Thread 0 and both flags false keep the result from being forced into
  // a first call-stack line.
  TCodeLocation Locate(std::uintptr_t address) const {
    TModuleDebugView view;
    view.Known = true;
    view.Functions = functions_.get();
    TLookupServices services;
    services.MeasureProcedure = ProcedureLengthOfExport;
    TCodeLocation location{};
    LocateInModule(view, address, 0, location, false, false, services);
    return location;
  }

  HMODULE module_ = nullptr;
  std::unique_ptr<TDovaroFunctionsList> functions_;
};

}  // namespace

TEST_F(ExportsFixture, ExportedRoutines_ResolveFromTheirNamesAnywhereInside) {
  // The fixture DLL exports exactly these four routines.
  EXPECT_EQ(functions_->Count(), 4u);
  struct Row {
    const char* exportName;
    TLocationPrecision precision;
    const char *unit, *ownerClass, *routine;
  } rows[] = {
      {"FixtureUnit.TFixture.Method", lpUnit, "FixtureUnit.cpp", "TFixture", "Method"},
      {"FixtureUnit.Helper", lpUnit, "FixtureUnit.cpp", "", "Helper"},
      {"@FixtureUnit@TFixture@Decorated$qqrv", lpUnit, "FixtureUnit.cpp", "TFixture", "Decorated"},
      {"PlainExport", lpRoutine, "", "", "PlainExport"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.exportName);
    const std::uintptr_t inside = InsideOf(row.exportName);
    const TCodeLocation location = Locate(inside);
    EXPECT_EQ(location.Precision, row.precision);
    EXPECT_EQ(location.SourceUnit.Str(), row.unit);
    EXPECT_EQ(location.OwnerClass.Str(), row.ownerClass);
    EXPECT_EQ(location.RoutineName.Str(), row.routine);
    // Exports carry no line numbers, so a hit names the routine with SourceLine 0.
    EXPECT_EQ(location.SourceLine, 0);
    EXPECT_EQ(location.CodeAddress, inside);
  }
}

TEST_F(ExportsFixture, AddressOutsideEveryExport_IsTheModuleAlone) {
  // The module's first code byte lies before every exported routine here.
  const TCodeLocation location = Locate(Handle() + 0x1000);
  // No export covers the address, so only the module is known.
  EXPECT_EQ(location.Precision, lpModule);
  EXPECT_EQ(location.RoutineName.Str(), "");
}

TEST(ExportedFunctions, RangeEndingPastTheAddressSpace_StillHoldsTheAddressesInIt) {
  // The range runs from 0xFFFFFF00 for 0x200 bytes, so its end, 0x1_0000_0100, does not fit in 32
  // bits. Find must still hold 0xFFFFFFF0 and reject 0xFFFFFEFF, one byte before the start.
  TDovaroFunctionsList functions({{"Last", 0xFFFFFF00u, 0x200}});
  const auto found = functions.Find(0xFFFFFFF0u, nullptr);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->Name, "Last");
  EXPECT_FALSE(functions.Find(0xFFFFFEFFu, nullptr));
}
