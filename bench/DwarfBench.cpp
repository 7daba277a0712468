// The DWARF source on the build machine, against addr2line: the time to read
// and index a module file the first time (a -O2 -g host program, Wine's
// kernelbase.dll when installed, the DLL itself), then the lookups per
// second of the source over every return address and routine start of the
// host (through GetLocation: index, demangling and the class split) and of
// its index alone, and the same addresses through
// `i686-w64-mingw32-addr2line -f -C` given all of them in one run.
//
//   dwarf_bench [Windows build bin folder]   (default: the configured one)
//
// Built natively without sanitizers, on demand (`--target dwarf_bench`).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "debuginfo/EDebugDwarfIndex.h"
#include "debuginfo/EDebugDwarfSource.h"
#include "debuginfo/EDebugPeFile.h"
#include "tests/debuginfo/CodeAddresses.h"
#include "tests/debuginfo/FakeModuleAccess.h"
#include "tests/debuginfo/Referee.h"

namespace {

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::vector<std::uint8_t> ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary | std::ios::ate);
  std::vector<std::uint8_t> bytes(file ? static_cast<std::size_t>(file.tellg()) : 0);
  file.seekg(0);
  file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

std::size_t DwarfBytes(const TPeFileView& file) {
  std::size_t bytes = 0;
  for (const TPeFileSection& section : file.Sections) {
    if (section.Name.starts_with(".debug_")) bytes += section.Bytes.size();
  }
  return bytes;
}

void ParseFigures(const std::string& path) {
  const auto started = Clock::now();
  const std::vector<std::uint8_t> bytes = ReadFile(path);
  const double readMs = MillisecondsSince(started);
  const auto file = ReadPeFile(bytes);
  if (!file) {
    std::printf("%-28s not found\n", path.substr(path.rfind('/') + 1).c_str());
    return;
  }
  const auto building = Clock::now();
  const auto index = TDwarfModuleIndex::Build(bytes);
  const double buildMs = MillisecondsSince(building);
  if (!index) return;
  const TDwarfIndexFigures& f = index->Figures();
  const std::size_t indexBytes = f.Rows * 12 + f.Sequences * 16 + f.Routines * 12 +
                                 f.RoutineSpans * 12 + f.Symbols * 24 + f.NameBytes;
  std::printf(
      "%-28s file %6.1f MB, DWARF %6.1f MB: read %6.1f ms, indexed %7.1f ms; "
      "%zu units, %zu rows, %zu routines, %zu symbols, index %.1f MB\n",
      path.substr(path.rfind('/') + 1).c_str(), bytes.size() / 1048576.0,
      DwarfBytes(*file) / 1048576.0, readMs, buildMs, f.Units, f.Rows, f.Routines, f.Symbols,
      indexBytes / 1048576.0);
}

template <class Lookup>
double LookupsPerSecond(std::size_t count, Lookup lookup) {
  int rounds = 0;
  const auto started = Clock::now();
  do {
    for (std::size_t i = 0; i < count; ++i) lookup(i);
    ++rounds;
  } while (Clock::now() - started < std::chrono::seconds(2));
  return count * rounds / (MillisecondsSince(started) / 1000.0);
}

// Lookups over every return address and routine start of the module: the
// source, its index alone, and addr2line given all of them in one run.
void LookupFigures(const std::string& path) {
  const std::vector<std::uint8_t> bytes = ReadFile(path);
  const auto file = ReadPeFile(bytes);
  const auto index = file ? TDwarfModuleIndex::Build(bytes) : nullptr;
  if (!index) {
    std::printf("no %s: build the Windows tree first\n", path.c_str());
    return;
  }
  const std::vector<std::uint32_t> addresses = StartsAndReturnAddresses(*file, *index);
  FakeModuleAccess access;  // the module in a process, its headers mapped at kHandle
  access.Files[access.FileName] = std::string(bytes.begin(), bytes.end());
  access.SetImage(access.Files[access.FileName].substr(0, 0x400));
  const TELDebugInfoDwarf source(FakeModuleAccess::kHandle, access);
  std::size_t named = 0;
  for (std::uint32_t rva : addresses) {
    TELLocationInfo info;
    named +=
        source.GetLocation(FakeModuleAccess::kHandle + rva, info) && !info.ProcedureName.empty();
  }
  std::printf("\n%zu return addresses and routine starts of %s (%zu named):\n", addresses.size(),
              path.substr(path.rfind('/') + 1).c_str(), named);
  const double throughSource = LookupsPerSecond(addresses.size(), [&](std::size_t i) {
    TELLocationInfo info;
    source.GetLocation(FakeModuleAccess::kHandle + addresses[i], info);
  });
  const double throughIndex = LookupsPerSecond(addresses.size(), [&](std::size_t i) {
    TDwarfAnswer answer;
    index->Find(addresses[i], answer);
  });
  std::vector<std::uint32_t> absolute;
  for (std::uint32_t rva : addresses) absolute.push_back(rva + index->ImageBase());
  const auto started = Clock::now();
  const auto referee = RunAddr2line(path, absolute);
  const double refereeMs = MillisecondsSince(started);
  const double refereeRate = absolute.size() / (refereeMs / 1000.0);
  std::printf("this source (GetLocation)  %10.0f lookups/s\n", throughSource);
  std::printf("its index alone            %10.0f lookups/s\n", throughIndex);
  std::printf("addr2line, one run         %10.0f addresses/s (%.0f ms for all, %s)\n", refereeRate,
              refereeMs, referee.size() == absolute.size() ? "answered all" : "FAILED");
  std::printf("ratio source / addr2line   %10.1f x\n", throughSource / refereeRate);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string bin = argc > 1 ? argv[1] : VIPC_WINDOWS_BIN;
  std::printf("first read and index of a module file:\n");
  ParseFigures(bin + "/nested_fault_host_o2.exe");
  ParseFigures("/usr/lib/i386-linux-gnu/wine/i386-windows/kernelbase.dll");
  ParseFigures(bin + "/VInstallParamsClient.dll");

  LookupFigures(bin + "/nested_fault_host_o2.exe");
  LookupFigures(bin + "/VInstallParamsClient.dll");
  return 0;
}
