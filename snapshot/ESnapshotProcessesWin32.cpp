// The live system's view of the processes: PSAPI and Tool Help, each
// function looked up at run time and skipped when missing.
#include "snapshot/ESnapshotModuleFacts.h"
#include "snapshot/ESnapshotProcesses.h"
#include "snapshot/ESnapshotSystem.h"

namespace {

// Query for the priority class and memory counters, read for the module file name taken from the
// process's memory.
constexpr DWORD kQueryAndRead = PROCESS_QUERY_INFORMATION | PROCESS_VM_READ;  // 0x410
// Enough to read a process's times; systems before Vista know only the full
// query right.
constexpr DWORD kQueryLimited = PROCESS_QUERY_LIMITED_INFORMATION;
// The path buffer below is one longer than this, for the terminating zero.
constexpr DWORD kLongestPath = 260;

// Calls `visit` for each entry of a Tool Help snapshot of processes.
template <class Visit>
void ForEachProcessEntry(Visit visit) {
  const TSnapshotSystemFunctions& system = SnapshotSystemFunctions();
  ForEachToolHelpEntry(TH32CS_SNAPPROCESS, 0, system.Process32First, system.Process32Next, visit);
}

class TLiveProcessSource final : public TProcessSource {
 public:
  // The 9x family and NT 5.x (2000, XP) give plSnapshotByHandle, NT 4 gives plProcessIds, and
  // major version 6 or later gives plSnapshotEntries.
  TProcessListing Listing() const override {
    if (!IsNtPlatform()) return plSnapshotByHandle;
    if (SystemMajorVersion() < 5) return plProcessIds;
    return SystemMajorVersion() < 6 ? plSnapshotByHandle : plSnapshotEntries;
  }

  std::vector<std::uint32_t> ProcessIds(std::size_t limit) const override {
    const auto enumerate = SnapshotSystemFunctions().EnumProcesses;
    if (!enumerate) return {};
    // The buffer holds `limit` ids. The byte count returned trims it, so 400 bytes keep 100 ids,
    // and processes past the limit are left out.
    std::vector<DWORD> ids(limit);
    DWORD bytes = 0;
    if (!enumerate(ids.data(), static_cast<DWORD>(ids.size() * sizeof(DWORD)), &bytes)) return {};
    ids.resize(bytes / sizeof(DWORD));
    return {ids.begin(), ids.end()};
  }

  std::vector<TProcessSnapshotEntry> SnapshotProcesses() const override {
    std::vector<TProcessSnapshotEntry> entries;
    ForEachProcessEntry([&](const PROCESSENTRY32& entry) {
      entries.push_back({entry.th32ProcessID, entry.szExeFile,
                         static_cast<std::int32_t>(entry.pcPriClassBase), entry.cntThreads});
      // Returning true keeps the walk going over every entry.
      return true;
    });
    return entries;
  }

  std::optional<TProcessHandleFacts> ReadThroughHandle(std::uint32_t processId) const override {
    const TOwnedHandle process(OpenProcess(kQueryAndRead, FALSE, processId));
    // A process that cannot be opened gives none, and BuildProcessesList then leaves it out.
    if (!process.Valid()) return std::nullopt;
    const TSnapshotSystemFunctions& system = SnapshotSystemFunctions();
    TProcessHandleFacts facts;
    if (system.GetModuleFileNameExA) {
      char path[kLongestPath + 1] = {};
      const DWORD length = system.GetModuleFileNameExA(process.Get(), nullptr, path, kLongestPath);
      // A length above the buffer is treated as no path, and so is 0 on failure. The caller then
      // falls back to the snapshot's name.
      facts.Path.assign(path, length <= kLongestPath ? length : 0);
    }
    // GetPriorityClass gives 0 on failure, which the list reads as not known.
    facts.PriorityClass = GetPriorityClass(process.Get());
    PROCESS_MEMORY_COUNTERS memory{};
    memory.cb = sizeof memory;
    if (system.GetProcessMemoryInfo &&
        system.GetProcessMemoryInfo(process.Get(), &memory, sizeof memory))
      facts.WorkingSet = static_cast<std::uint32_t>(memory.WorkingSetSize);
    return facts;
  }

  std::string ModulePath(std::uint32_t processId, const std::string& moduleName) const override {
    const TSnapshotSystemFunctions& system = SnapshotSystemFunctions();
    std::string path;
    ForEachToolHelpEntry(TH32CS_SNAPMODULE, processId, system.Module32First, system.Module32Next,
                         [&](const MODULEENTRY32& entry) {
                           // lstrcmpiA compares without regard to case. Returning false stops the
                           // walk at the first match, and no match leaves the path empty.
                           if (lstrcmpiA(entry.szModule, moduleName.c_str()) != 0) return true;
                           path = entry.szExePath;
                           return false;
                         });
    return path;
  }

  void FileVersionFacts(const std::string& path, std::string& description,
                        std::string& version) const override {
    ReadFileVersionFacts(path, description, version);
  }

  std::vector<std::uint32_t> ThreadOwners() const override {
    const TSnapshotSystemFunctions& system = SnapshotSystemFunctions();
    std::vector<std::uint32_t> owners;
    ForEachToolHelpEntry(TH32CS_SNAPTHREAD, 0, system.Thread32First, system.Thread32Next,
                         [&](const THREADENTRY32& entry) {
                           owners.push_back(entry.th32OwnerProcessID);
                           return true;
                         });
    return owners;
  }

  std::optional<TFileStamp> FileStamp(const std::string& path) const override {
    WIN32_FILE_ATTRIBUTE_DATA data;
    // A file that cannot be found gives no stamp, so its version facts are not cached.
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
    return TFileStamp{TicksOf(data.ftLastWriteTime), TicksOf(data.ftCreationTime),
                      data.nFileSizeLow};
  }

  std::optional<std::uint64_t> ProcessStart(std::uint32_t processId) const override {
    HANDLE opened = OpenProcess(kQueryLimited, FALSE, processId);
    // The limited right is tried first. A system that refuses it is asked for the full query right
    // instead.
    if (!opened) opened = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, processId);
    const TOwnedHandle process(opened);
    FILETIME created, exited, kernel, user;
    if (!process.Valid() || !GetProcessTimes(process.Get(), &created, &exited, &kernel, &user))
      return std::nullopt;
    return TicksOf(created);
  }

 private:
  static std::uint64_t TicksOf(const FILETIME& time) {
    // High part above low: a high of 1 and a low of 5 give 4294967301 ticks.
    return static_cast<std::uint64_t>(time.dwHighDateTime) << 32 | time.dwLowDateTime;
  }
};

}  // namespace

const TProcessSource& LiveProcessSource() {
  // Built once, on the first call, and shared by every later caller.
  static const TLiveProcessSource source;
  return source;
}

std::uint32_t ParentProcessId() {
  const DWORD self = GetCurrentProcessId();
  std::uint32_t parent = 0;
  ForEachProcessEntry([&](const PROCESSENTRY32& entry) {
    if (entry.th32ProcessID == self) parent = entry.th32ParentProcessID;
    // The walk stops once a parent is found. A parent id of 0 keeps it going to the end, and the
    // result is then 0.
    return parent == 0;
  });
  return parent;
}
