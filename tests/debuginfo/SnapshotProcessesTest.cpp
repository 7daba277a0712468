// The processes list: built from a fixture of the system's view for each
// way of listing, and from the real system under Wine.
#include <gtest/gtest.h>
#include <windows.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>

#include "snapshot/ESnapshotProcessCache.h"
#include "snapshot/ESnapshotProcesses.h"
#include "platform/runtime/PathText.h"

namespace {

// A machine of three processes: 8 (a service that refuses to be opened),
// 4 (the system, no path) and 20 (a program).
class TFixtureProcesses : public TProcessSource {
 public:
  // Which way of listing the build follows; the tests switch it.
  TProcessListing Way = plSnapshotEntries;
  // Without psapi, ProcessIds gives nothing and handles give neither a path nor memory.
  bool WithPsapi = true;

  TProcessListing Listing() const override { return Way; }
  std::vector<std::uint32_t> ProcessIds(std::size_t limit) const override {
    // The build asks for at most 1025 ids.
    EXPECT_EQ(limit, 1025u);
    if (!WithPsapi) return {};
    // Given out of order; every expected list below is sorted by id.
    return {20, 8, 4};
  }
  std::vector<TProcessSnapshotEntry> SnapshotProcesses() const override {
    // Each entry is an id, a name, a base priority and a thread count; base priority 8 maps to
    // class 32 and 13 to 128.
    return {{20, "tool.exe", 8, 3}, {8, "service.exe", 13, 2}, {4, "System", 0, 9}};
  }
  std::optional<TProcessHandleFacts> ReadThroughHandle(std::uint32_t id) const override {
    // Process 8 cannot be opened, 4 opens without a path, and 20's path has surrounding spaces
    // that the expected lists show trimmed.
    if (id == 8) return std::nullopt;
    // The facts are a path, a priority class and memory, as the expected system record {4,
    // "System", "", "", 128, 4096, 3} shows.
    if (id == 4) return TProcessHandleFacts{"", 128, 4096};
    return TProcessHandleFacts{WithPsapi ? "  C:\\apps\\tool.exe " : "", 32,
                               WithPsapi ? 1536u : 0u};
  }
  std::string ModulePath(std::uint32_t id, const std::string& name) const override {
    if (id == 20 && name == "tool.exe") return "C:\\apps\\tool.exe";
    return {};
  }
  void FileVersionFacts(const std::string& path, std::string& description,
                        std::string& version) const override {
    // Counts reads per path, so the cache tests can see which files were read.
    ++versionReads[path];
    description = path == "C:\\apps\\tool.exe" ? "The tool" : "";
    version = path == "C:\\apps\\tool.exe" ? "1.2.3.4" : "";
  }
  std::vector<std::uint32_t> ThreadOwners() const override {
    // The owners of every thread: three for 4, four for 20, one for 8 and one for 77, which is no
    // listed process.
    return {4, 4, 20, 20, 20, 4, 77, 8, 20};
  }

  // Mutable because the const overrides count into it.
  mutable std::map<std::string, int> versionReads;
};

std::vector<std::uint32_t> Ids(const std::vector<TDovaroProcessInfo>& processes) {
  std::vector<std::uint32_t> ids;
  for (const auto& process : processes) ids.push_back(process.ProcessId);
  return ids;
}

}  // namespace

TEST(ProcessesList, VistaAndLater_ListEveryEntryAsTheSnapshotGivesIt) {
  TFixtureProcesses machine;
  const auto processes = BuildProcessesList(machine);
  // From snapshot entries the priority class comes from the base priority and the thread count
  // from the entry; memory stays 0 even for 20, whose handle would give 1536.
  const std::vector<TDovaroProcessInfo> expected = {
      {4, "System", "", "", 0, 0, 9},
      {8, "service.exe", "", "", 128, 0, 2},  // cannot be opened, yet listed with memory 0
      {20, "C:\\apps\\tool.exe", "The tool", "1.2.3.4", 32, 0, 3},
  };
  EXPECT_EQ(processes, expected);
  // "System" has no extension, so no version resource is read for it.
  EXPECT_EQ(machine.versionReads.count("System"), 0u) << "a name without extension is no file";
}

TEST(ProcessesList, BeforeVista_ProcessesThatCannotBeOpenedAreLeftOut) {
  // Both older ways leave out 8 because it cannot be opened; their thread counts come from
  // ThreadOwners, 3 for 4 and 4 for 20.
  for (const TProcessListing way : {plProcessIds, plSnapshotByHandle}) {
    SCOPED_TRACE(way == plProcessIds ? "NT 4" : "2000 and XP");
    TFixtureProcesses machine;
    machine.Way = way;
    const auto processes = BuildProcessesList(machine);
    // With process ids the system process has no path at all and is left
    // out too; from a snapshot its name stands in for the path.
    const std::vector<TDovaroProcessInfo> byIds = {
        {20, "C:\\apps\\tool.exe", "The tool", "1.2.3.4", 32, 1536, 4}};
    const std::vector<TDovaroProcessInfo> bySnapshot = {
        {4, "System", "", "", 128, 4096, 3},
        {20, "C:\\apps\\tool.exe", "The tool", "1.2.3.4", 32, 1536, 4}};
    EXPECT_EQ(processes, way == plProcessIds ? byIds : bySnapshot);
  }
}

TEST(ProcessesList, WithoutPsapi_PathsComeFromTheSnapshotAndMemoryStaysZero) {
  TFixtureProcesses machine;
  machine.Way = plSnapshotByHandle;
  machine.WithPsapi = false;
  const auto processes = BuildProcessesList(machine);
  // Without psapi the handle gives no path, so the snapshot's name stands for it, and the memory
  // stays 0.
  ASSERT_EQ(Ids(processes), (std::vector<std::uint32_t>{4, 20}));
  EXPECT_EQ(processes[1].Path, "tool.exe");
  EXPECT_EQ(processes[1].Memory, 0u);
  machine.Way = plProcessIds;
  // Listing by ids needs psapi; with ProcessIds empty, nothing is listed.
  EXPECT_TRUE(BuildProcessesList(machine).empty());
}

namespace {

constexpr const char* kTool = "C:\\apps\\tool.exe";

// The fixture machine with stamps: each program file's last change and each
// process's start, which a test changes; the module paths asked for are
// counted.
class TStampedProcesses : public TFixtureProcesses {
 public:
  std::string ModulePath(std::uint32_t id, const std::string& name) const override {
    // Counted per id, so a test can tell whether a process's path was asked for again.
    ++pathReads[id];
    return TFixtureProcesses::ModulePath(id, name);
  }
  std::optional<TFileStamp> FileStamp(const std::string& path) const override {
    const auto found = files.find(path);
    if (found == files.end()) return std::nullopt;
    return found->second;
  }
  std::optional<std::uint64_t> ProcessStart(std::uint32_t id) const override {
    const auto found = starts.find(id);
    if (found == starts.end()) return std::nullopt;
    return found->second;
  }

  // A stamp holds three values, and the rows below change each of them in turn.
  std::map<std::string, TFileStamp> files = {{kTool, {1000, 10, 4096}}};
  // 8 has a start too, yet its path is still asked for each time because it has none to keep.
  std::map<std::uint32_t, std::uint64_t> starts = {{20, 500}, {8, 600}};
  mutable std::map<std::uint32_t, int> pathReads;
};

}  // namespace

TEST(ProcessesListCache, RepeatedList_AsksOnlyWhatCanHaveChanged) {
  TStampedProcesses machine;
  TProcessFactsCache cache;
  const TCachingProcessSource cached(machine, cache);
  const auto first = BuildProcessesList(cached);
  EXPECT_EQ(first, BuildProcessesList(machine)) << "the cache changes no record";
  machine.versionReads.clear();
  machine.pathReads.clear();
  EXPECT_EQ(BuildProcessesList(cached), first);
  EXPECT_EQ(machine.versionReads.count(kTool), 0u) << "the file has not changed";
  // 20 has the same start time as before, so its kept path stands.
  EXPECT_EQ(machine.pathReads.count(20), 0u) << "the process has not restarted";
  // 8 has no path to keep: asked again each time.
  EXPECT_EQ(machine.pathReads[8], 1);
}

TEST(ProcessesListCache, ChangedStamps_AreReadAgain) {
  struct TRow {
    const char* Change;
    std::function<void(TStampedProcesses&)> Apply;
    bool VersionRead, PathRead;
  };
  // VersionRead and PathRead tell whether the cached build must read the version resource or
  // module path again after the change.
  const TRow rows[] = {
      {"program file replaced",
       [](TStampedProcesses& m) {
         m.files[kTool] = {2000, 10, 4096};
       },
       true, false},
      {"copied over, its source's date",
       [](TStampedProcesses& m) {
         m.files[kTool] = {1000, 30, 4096};
       },
       true, false},
      {"same date, other size",
       [](TStampedProcesses& m) {
         m.files[kTool] = {1000, 10, 8192};
       },
       true, false},
      {"file without stamp", [](TStampedProcesses& m) { m.files.clear(); }, true, false},
      {"id started again", [](TStampedProcesses& m) { m.starts[20] = 900; }, false, true},
      {"process without start", [](TStampedProcesses& m) { m.starts.erase(20); }, false, true},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Change);
    TStampedProcesses machine;
    TProcessFactsCache cache;
    const TCachingProcessSource cached(machine, cache);
    BuildProcessesList(cached);
    row.Apply(machine);
    machine.versionReads.clear();
    machine.pathReads.clear();
    // Both builds run after the change, and the cached one must give the same records.
    EXPECT_EQ(BuildProcessesList(cached), BuildProcessesList(machine));
    // The uncached build above counts once; the cached one adds its own read.
    EXPECT_EQ(machine.versionReads[kTool], row.VersionRead ? 2 : 1);
    EXPECT_EQ(machine.pathReads[20], row.PathRead ? 2 : 1);
  }
}

TEST(ProcessesList, BasePriority_MapsToItsPriorityClass) {
  const struct {
    std::int32_t basePriority;
    std::uint32_t priorityClass;
  } rows[] = {{0, 0},  {1, 64},     {4, 64},     {5, 64},   {6, 16384}, {7, 16384}, {8, 32},
              {9, 32}, {10, 32768}, {12, 32768}, {13, 128}, {23, 128},  {24, 256},  {31, 256}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.basePriority);
    EXPECT_EQ(PriorityClassOfBasePriority(row.basePriority), row.priorityClass);
  }
}

TEST(ProcessesList, ThisProcess_IsListedWithItsPathAndThreads) {
  const DWORD self = GetCurrentProcessId();
  char path[MAX_PATH];
  ASSERT_GT(GetModuleFileNameA(nullptr, path, sizeof path), 0u);
  // The full path comes from a module snapshot of the process, which Wine
  // cannot take under an emulator (it reads the process from outside); the
  // snapshot's name of the program then stands.
  const HANDLE modules = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, self);
  // A failed module snapshot means the listed path can only be the program's name.
  const bool fullPaths = modules != INVALID_HANDLE_VALUE;
  if (fullPaths) CloseHandle(modules);
  const std::string expectedPath = fullPaths ? path : ExtractFileName(path);
  if (!fullPaths) std::printf("[ note     ] no module snapshots here: the path is the name\n");
  // The thread count is compared with an independent count taken before and
  // after; should a thread start or end meanwhile, the next round decides.
  const auto threadsOfThisProcess = [self] {
    std::uint32_t count = 0;
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
      count += entry.th32OwnerProcessID == self;
    CloseHandle(snapshot);
    return count;
  };
  // Three rounds give a thread starting or ending during one round two more chances to hold still.
  for (int round = 0; round < 3; ++round) {
    const std::uint32_t before = threadsOfThisProcess();
    RefreshProcesses();
    const auto processes = ProcessesList().Records();
    const std::uint32_t after = threadsOfThisProcess();
    EXPECT_TRUE(
        std::is_sorted(processes.begin(), processes.end(),
                       [](const auto& a, const auto& b) { return a.ProcessId < b.ProcessId; }));
    const auto found = std::find_if(processes.begin(), processes.end(),
                                    [&](const auto& p) { return p.ProcessId == self; });
    ASSERT_NE(found, processes.end());
    // Compared case-insensitively, as Windows paths are.
    EXPECT_EQ(lstrcmpiA(found->Path.c_str(), expectedPath.c_str()), 0) << found->Path;
    EXPECT_NE(found->PriorityClass, 0u);
    EXPECT_GT(processes.size(), 1u) << "Wine's own services run beside the tests";
    // A count that changed between the two probes cannot be compared, so the next round is tried.
    if (before != after) continue;
    EXPECT_EQ(found->ThreadCount, before);
    return;
  }
  // Reached only when all three rounds saw the count change.
  ADD_FAILURE() << "the thread count never stood still";
}

TEST(ProcessesList, ParentProcessId_IsTheOneTheSystemRecords) {
  // The referee: the process's basic information from ntdll.
  struct TBasicInformation {
    LONG ExitStatus;
    void* PebBaseAddress;
    ULONG_PTR AffinityMask;
    LONG BasePriority;
    ULONG_PTR UniqueProcessId;
    ULONG_PTR InheritedFromUniqueProcessId;
  } information{};
  using TQuery = LONG(WINAPI*)(HANDLE, int, void*, ULONG, ULONG*);
  const auto query = reinterpret_cast<TQuery>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQueryInformationProcess")));
  ASSERT_NE(query, nullptr);
  // Information class 0 asks for the basic information, and status 0 means success.
  ASSERT_EQ(query(GetCurrentProcess(), 0, &information, sizeof information, nullptr), 0);
  EXPECT_EQ(ParentProcessId(), information.InheritedFromUniqueProcessId);
}
