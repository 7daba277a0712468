// The DWARF source against independent referees, on the modules the Windows
// build made: the DLL (with its DWARF), and the nested fault host built with
// -O0 -g and with -O2 -g. Every return address and every routine start
// (CodeAddresses.h) is named by the source's index and by
// `i686-w64-mingw32-addr2line -f -C` (Referee.h); where addr2line names no
// routine (code without DWARF routines: the C runtime's and the static C++
// library's), the code symbol that `i686-w64-mingw32-nm -C` lists at or
// before the address is the referee for the routine. Routine and line must
// agree on at least 99.5% of the addresses; each difference is printed in a
// table.
//
// How addr2line is read: on this target it takes one leading underscore off
// every DWARF routine name before demangling (the target's symbols carry
// one), so a linkage name "_ZN..." comes out as "ZN..." and "__mingw_x" as
// "_mingw_x"; the test gives the source's stored name the same treatment,
// and demangles "ZN..." with the underscore put back. Native only: it runs
// Linux programs.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "debuginfo/EDebugDwarfIndex.h"
#include "debuginfo/EDebugLocate.h"
#include "debuginfo/EDebugPeFile.h"
#include "debuginfo/EDebugRoutineNames.h"
#include "tests/debuginfo/CodeAddresses.h"
#include "tests/debuginfo/FakeModuleAccess.h"
#include "tests/debuginfo/Referee.h"

namespace {

std::string BuiltFile(const std::string& name) {
  const char* folder = std::getenv("VIPC_WINDOWS_BIN");
  return std::string(folder && *folder ? folder : VIPC_WINDOWS_BIN) + "/" + name;
}

std::vector<std::uint8_t> ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// A stored DWARF name as addr2line prints it on this target.
std::string AsAddr2linePrintsIt(std::string_view stored) {
  if (stored.starts_with('_')) stored.remove_prefix(1);
  return std::string(stored);
}

// addr2line's name, demangled where it is a linkage name it could not
// demangle itself ("ZN...": the underscore it took off put back).
std::string Readable(const std::string& name) {
  if (name.size() > 1 && name[0] == 'Z' &&
      (name[1] == 'N' || name[1] == 'L' || std::isdigit(static_cast<unsigned char>(name[1]))))
    return DemangledRoutineName("_" + name);
  return name;
}

// Whether `ours` is what the code symbols name at `address`: the names of
// the nearest symbols at or before it (an object's section symbol, ".text",
// names nothing).
bool SymbolsAgree(const std::map<std::uint32_t, std::set<std::string>>& symbols,
                  std::uint32_t address, const std::string& ours, std::string& theirs) {
  theirs = "?? / nm: -";
  auto holder = symbols.upper_bound(address);
  if (holder == symbols.begin()) return ours.empty();
  --holder;
  std::set<std::string> named;
  for (const std::string& name : holder->second) {
    if (!name.starts_with('.')) named.insert(name);
  }
  if (named.empty()) return ours.empty();
  theirs = "?? / nm: " + *named.begin();
  return named.count(ours) > 0;
}

struct TDifference {
  std::uint32_t Address;
  std::string Ours, OurLine, Referee, RefereeLine, Why;
};

void CompareWithReferee(const std::string& module) {
  SCOPED_TRACE(module);
  const std::string path = BuiltFile(module);
  const std::vector<std::uint8_t> bytes = ReadFile(path);
  ASSERT_FALSE(bytes.empty()) << "no " << path << ": build the Windows tree first";
  const auto file = ReadPeFile(bytes);
  ASSERT_TRUE(file);
  const auto index = TDwarfModuleIndex::Build(bytes);
  ASSERT_NE(index, nullptr);
  EXPECT_TRUE(index->Figures().Complete);
  const std::vector<std::uint32_t> addresses = StartsAndReturnAddresses(*file, *index);
  ASSERT_GT(addresses.size(), 100u);
  std::vector<std::uint32_t> absolute;
  for (std::uint32_t rva : addresses) absolute.push_back(rva + index->ImageBase());
  const std::vector<TAddr2lineAnswer> referee = RunAddr2line(path, absolute);
  ASSERT_EQ(referee.size(), addresses.size()) << "addr2line did not answer every address";
  const auto symbols = CodeSymbolsByNm(path);

  std::size_t agreed = 0, bySymbols = 0;
  std::vector<TDifference> differences;
  for (std::size_t i = 0; i < addresses.size(); ++i) {
    TDwarfAnswer answer;
    index->Find(addresses[i], answer);
    const TAddr2lineAnswer& their = referee[i];
    const std::string ourLine = answer.Line ? std::to_string(answer.Line) : "?";
    const bool lineAgrees = their.Line == ourLine || (their.Line == "0" && ourLine == "?");
    bool nameAgrees = false;
    std::string ours, theirs = their.Routine;
    if (their.Routine == "??") {
      ++bySymbols;
      ours = DemangledRoutineName(answer.Routine);
      nameAgrees = SymbolsAgree(symbols, absolute[i], ours, theirs);
    } else {
      ours = answer.FromSymbols ? "(symbol) " + DemangledRoutineName(answer.Routine)
                                : Readable(AsAddr2linePrintsIt(answer.Routine));
      nameAgrees = ours == Readable(their.Routine);
    }
    if (nameAgrees && lineAgrees) {
      ++agreed;
      continue;
    }
    differences.push_back({absolute[i], ours, ourLine, theirs, their.Line,
                           !nameAgrees && !lineAgrees ? "routine and line"
                           : !nameAgrees              ? "routine"
                                                      : "line"});
  }

  const double share = 100.0 * static_cast<double>(agreed) / static_cast<double>(addresses.size());
  std::printf(
      "[ referee  ] %s: %zu addresses (%zu named only by symbols), %zu agree (%.2f%%), "
      "%zu differ\n",
      module.c_str(), addresses.size(), bySymbols, agreed, share, differences.size());
  if (!differences.empty()) {
    std::printf("[ referee  ] %-8s | %-40s %-6s | %-40s %-6s | differs in\n", "address",
                "this source", "line", "referee", "line");
  }
  for (const TDifference& d : differences) {
    std::printf("[ referee  ] %08X | %-40.40s %-6s | %-40.40s %-6s | %s\n", d.Address,
                d.Ours.c_str(), d.OurLine.c_str(), d.Referee.c_str(), d.RefereeLine.c_str(),
                d.Why.c_str());
  }
  EXPECT_GE(share, 99.5);
}

}  // namespace

TEST(DwarfReferee, BuiltDll_RoutinesAndLinesAgreeWithAddr2line) {
  CompareWithReferee("VInstallParamsClient.dll");
}

TEST(DwarfReferee, HostAtO0_RoutinesAndLinesAgreeWithAddr2line) {
  CompareWithReferee("nested_fault_host_o0.exe");
}

TEST(DwarfReferee, HostAtO2_RoutinesAndLinesAgreeWithAddr2line) {
  CompareWithReferee("nested_fault_host_o2.exe");
}

TEST(DwarfReferee, StrippedHost_NamesItsRoutinesFromTheSymbolTableAndBareOneHasNothing) {
  const std::string path = BuiltFile("nested_fault_host_symbols.exe");
  const std::vector<std::uint8_t> symbolsOnly = ReadFile(path);
  ASSERT_FALSE(symbolsOnly.empty());
  const auto file = ReadPeFile(symbolsOnly);
  ASSERT_TRUE(file);
  EXPECT_TRUE(file->SectionBytes(".debug_info").empty()) << "the copy has no DWARF";
  const auto index = TDwarfModuleIndex::Build(symbolsOnly);
  ASSERT_NE(index, nullptr);
  // The host's routines by their symbols, each named inside its code.
  std::map<std::string, std::uint32_t> found;
  for (const auto& [address, names] : CodeSymbolsByNm(path)) {
    for (const std::string& name : names) found[name] = address;
  }
  for (const char* routine :
       {"(anonymous namespace)::WriteRecord(int)", "storage::ReadSection(int)",
        "TProject::OpenDocument(int)", "LoadProject(int)", "main"}) {
    SCOPED_TRACE(routine);
    ASSERT_EQ(found.count(routine), 1u);
    TDwarfAnswer answer;
    ASSERT_TRUE(index->Find(found[routine] + 2 - index->ImageBase(), answer));
    EXPECT_TRUE(answer.FromSymbols);
    EXPECT_EQ(DemangledRoutineName(answer.Routine), routine);
    EXPECT_EQ(answer.File, "") << "stripping took the .file records too";
    EXPECT_EQ(answer.Line, 0u);
  }
  // As the process's other source, the routines come out alone.
  FakeModuleAccess access;
  access.FileName = "C:\\host\\nested_fault_host_symbols.exe";
  access.Files[access.FileName] = std::string(symbolsOnly.begin(), symbolsOnly.end());
  access.SetImage(access.Files[access.FileName].substr(0, 0x400));
  const auto source = CreateOtherDebugSource(FakeModuleAccess::kHandle, access);
  ASSERT_NE(source, nullptr);
  TCodeLocation location{};
  ASSERT_TRUE(LocateInOtherSource(*source, found["storage::ReadSection(int)"] + 2, true, location));
  EXPECT_EQ(location.Precision, lpRoutine);
  EXPECT_EQ(location.OwnerClass.Str(), "storage");
  EXPECT_EQ(location.RoutineName.Str(), "ReadSection");

  EXPECT_EQ(TDwarfModuleIndex::Build(ReadFile(BuiltFile("nested_fault_host_bare.exe"))), nullptr);
}

TEST(DwarfReferee, BuiltHostCutAnywhere_IsReadWithinWhatIsLeft) {
  const std::vector<std::uint8_t> whole = ReadFile(BuiltFile("nested_fault_host_o0.exe"));
  ASSERT_FALSE(whole.empty());
  for (std::size_t cut = 0; cut < whole.size(); cut += whole.size() / 97 + 1) {
    const std::vector<std::uint8_t> part(whole.begin(),
                                         whole.begin() + static_cast<std::ptrdiff_t>(cut));
    if (const auto index = TDwarfModuleIndex::Build(part)) {
      TDwarfAnswer answer;
      for (std::uint32_t rva : index->RoutineStarts()) index->Find(rva, answer);
    }
  }
}
