// The DWARF source against an independent referee, on the modules the
// Windows build made: the DLL (with its DWARF), and the nested fault host
// built with -O0 -g and with -O2 -g. Every return address (the instruction
// after each call, found with the instruction decoder) and every routine
// start is named by the source's index and by
// `i686-w64-mingw32-addr2line -f -C` (one process per module, all addresses
// at once); where addr2line names no routine (code without DWARF routines:
// the C runtime's and the static C++ library's), the code symbol that
// `i686-w64-mingw32-nm -C` lists at or before the address is the referee
// for the routine. Routine and line must agree on at least 99.5% of the
// addresses; each difference is printed in a table.
//
// How addr2line is read: on this target it takes one leading underscore
// off every DWARF routine name before demangling (the target's symbols
// carry one), so a linkage name "_ZN..." comes out as "ZN..." and
// "__mingw_x" as "_mingw_x"; the test gives the source's stored name the
// same treatment before comparing, and compares demangled names where
// addr2line could demangle. Native only: it runs Linux programs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "debuginfo/EDebugDwarfIndex.h"
#include "debuginfo/EDebugLocate.h"
#include "debuginfo/EDebugPeFile.h"
#include "debuginfo/EDebugRoutineNames.h"
#include "engine/EHookInstructionLength.h"
#include "tests/debuginfo/FakeModuleAccess.h"

namespace {

std::string BuiltFile(const std::string& name) {
  const char* folder = std::getenv("VIPC_WINDOWS_BIN");
  return std::string(folder && *folder ? folder : VIPC_WINDOWS_BIN) + "/" + name;
}

std::vector<std::uint8_t> ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The output of a command given `input` on its standard input.
std::string RunCommand(const std::string& command, const std::string& input) {
  char inputName[] = "/tmp/vipc_referee_XXXXXX";
  const int fd = mkstemp(inputName);
  if (fd < 0) return {};
  const bool written = write(fd, input.data(), input.size()) == static_cast<ssize_t>(input.size());
  close(fd);
  std::string output;
  FILE* pipe = written ? popen((command + " < " + inputName).c_str(), "r") : nullptr;
  if (pipe) {
    char buffer[65536];
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
    pclose(pipe);
  }
  unlink(inputName);
  return output;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

// Routine starts and the address after every call in the code between a
// named start and the next start (the data the linker puts in the code
// section after the last routine of an object is not walked).
std::vector<std::uint32_t> AddressesToName(const TPeFileView& file,
                                           const TDwarfModuleIndex& index) {
  std::set<std::uint32_t> addresses;
  const std::vector<std::uint32_t> starts = index.RoutineStarts();
  for (std::size_t i = 0; i < starts.size(); ++i) {
    const TPeFileSection* section = nullptr;
    for (const TPeFileSection& candidate : file.Sections) {
      if ((candidate.Characteristics & kSectionExecute) && starts[i] >= candidate.Rva &&
          starts[i] < candidate.Rva + candidate.Bytes.size())
        section = &candidate;
    }
    TDwarfAnswer named;
    if (!section || !index.Find(starts[i], named) || named.Routine.empty()) continue;
    addresses.insert(starts[i]);
    const std::uint32_t end =
        std::min<std::uint32_t>(i + 1 < starts.size() ? starts[i + 1] : 0xFFFFFFFF,
                                section->Rva + static_cast<std::uint32_t>(section->Bytes.size()));
    for (std::uint32_t at = starts[i]; at < end;) {
      const std::uint8_t* bytes = section->Bytes.data() + (at - section->Rva);
      const TInstruction instruction = DecodeInstruction(bytes, end - at);
      const std::size_t step = WalkStep(instruction);
      if (step == 0) break;
      const bool call =
          instruction.Status == TDecodeStatus::kDecoded &&
          instruction.Map == TOpcodeMap::kOneByte &&
          (instruction.Opcode == 0xE8 ||
           (instruction.Opcode == 0xFF && (instruction.Reg == 2 || instruction.Reg == 3)));
      at += static_cast<std::uint32_t>(step);
      if (call && at < end) addresses.insert(at);
    }
  }
  return {addresses.begin(), addresses.end()};
}

// A stored DWARF name as addr2line prints it on this target.
std::string AsAddr2linePrintsIt(std::string_view stored) {
  if (stored.starts_with('_')) stored.remove_prefix(1);
  return std::string(stored);
}

// addr2line's name, demangled where it is the linkage name it could not
// demangle itself ("ZN...": the underscore it took off put back).
std::string Readable(const std::string& name) {
  if (name.size() > 1 && name[0] == 'Z' &&
      (name[1] == 'N' || name[1] == 'L' || std::isdigit(static_cast<unsigned char>(name[1]))))
    return DemangledRoutineName("_" + name);
  return name;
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
  const std::vector<std::uint32_t> addresses = AddressesToName(*file, *index);
  ASSERT_GT(addresses.size(), 100u);

  std::string input;
  for (std::uint32_t rva : addresses) {
    char text[16];
    std::snprintf(text, sizeof text, "%x\n", rva + index->ImageBase());
    input += text;
  }
  const std::vector<std::string> referee =
      Lines(RunCommand("i686-w64-mingw32-addr2line -f -C -e '" + path + "'", input));
  ASSERT_EQ(referee.size(), 2 * addresses.size());
  // The code symbols, for the addresses addr2line names no routine at.
  std::map<std::uint32_t, std::set<std::string>> symbols;
  for (const std::string& line :
       Lines(RunCommand("i686-w64-mingw32-nm --defined-only -C '" + path + "'", ""))) {
    if (line.size() < 12 || (line[9] != 't' && line[9] != 'T')) continue;
    symbols[static_cast<std::uint32_t>(std::stoul(line.substr(0, 8), nullptr, 16))].insert(
        line.substr(11));
  }

  std::size_t agreed = 0, bySymbols = 0;
  std::vector<TDifference> differences;
  for (std::size_t i = 0; i < addresses.size(); ++i) {
    TDwarfAnswer answer;
    index->Find(addresses[i], answer);
    const std::string& refereeName = referee[2 * i];
    const std::string& location = referee[2 * i + 1];
    const std::size_t colon = location.rfind(':', location.find(" (discriminator"));
    const std::string refereeLine =
        location.substr(colon + 1, location.find(' ', colon) - colon - 1);
    const std::string ourLine = answer.Line ? std::to_string(answer.Line) : "?";
    const bool lineAgrees = refereeLine == ourLine || (refereeLine == "0" && ourLine == "?");
    bool nameAgrees = false;
    std::string ours, theirs = refereeName;
    if (refereeName == "??") {
      // Only symbols can name it: the nearest one at or before the address.
      ++bySymbols;
      const std::uint32_t address = addresses[i] + index->ImageBase();
      auto holder = symbols.upper_bound(address);
      ours = DemangledRoutineName(answer.Routine);
      theirs = "?? / nm: -";
      if (holder != symbols.begin()) {
        --holder;
        // An object's section symbol (".text") names nothing.
        std::set<std::string> named;
        for (const std::string& name : holder->second) {
          if (!name.starts_with('.')) named.insert(name);
        }
        nameAgrees = named.empty() ? ours.empty() : named.count(ours) > 0;
        if (!named.empty()) theirs = "?? / nm: " + *named.begin();
      } else {
        nameAgrees = ours.empty();
      }
    } else {
      ours = answer.FromSymbols ? "(symbol) " + DemangledRoutineName(answer.Routine)
                                : Readable(AsAddr2linePrintsIt(answer.Routine));
      nameAgrees = ours == Readable(refereeName);
    }
    if (nameAgrees && lineAgrees) {
      ++agreed;
      continue;
    }
    std::string why = !nameAgrees && !lineAgrees ? "routine and line"
                      : !nameAgrees              ? "routine"
                                                 : "line";
    differences.push_back(
        {addresses[i] + index->ImageBase(), ours, ourLine, theirs, refereeLine, why});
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
  const std::vector<std::uint8_t> symbolsOnly =
      ReadFile(BuiltFile("nested_fault_host_symbols.exe"));
  ASSERT_FALSE(symbolsOnly.empty());
  const auto file = ReadPeFile(symbolsOnly);
  ASSERT_TRUE(file);
  EXPECT_TRUE(file->SectionBytes(".debug_info").empty()) << "the copy has no DWARF";
  const auto index = TDwarfModuleIndex::Build(symbolsOnly);
  ASSERT_NE(index, nullptr);
  // The host's routines by their symbols, each named inside its code.
  std::map<std::string, std::uint32_t> found;
  for (const std::string& line :
       Lines(RunCommand("i686-w64-mingw32-nm --defined-only -C '" +
                            BuiltFile("nested_fault_host_symbols.exe") + "'",
                        ""))) {
    if (line.size() > 11)
      found[line.substr(11)] =
          static_cast<std::uint32_t>(std::stoul(line.substr(0, 8), nullptr, 16));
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
