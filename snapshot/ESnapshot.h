// How the bug report and the dialogs read the process snapshot: three small
// interfaces, the live implementation over the process-wide lists, and (in
// the tests) fixtures that hand in records of their own.
#pragma once

#include <cstdint>
#include <vector>

#include "snapshot/ESnapshotProcesses.h"
#include "snapshot/ESnapshotTexts.h"
#include "snapshot/ESnapshotThreads.h"

class ISnapshotModules {
 public:
  virtual ~ISnapshotModules() = default;
  // The loaded modules in handle order.
  virtual std::vector<TModuleRow> Modules() const = 0;
};

class ISnapshotProcesses {
 public:
  virtual ~ISnapshotProcesses() = default;
  // The processes of the machine in id order.
  virtual std::vector<TDovaroProcessInfo> Processes() const = 0;
};

class ISnapshotThreads {
 public:
  virtual ~ISnapshotThreads() = default;
  // The tracked threads in the order they were added, each with the class
  // name of its live object.
  virtual std::vector<TDovaroThreadEntry> Threads() const = 0;
};

// The live process: Modules refreshes the modules list and reads it,
// Processes rebuilds the processes list, Threads copies the threads list
// under its read lock and reads the objects' classes. For the reporting
// thread; they allocate and ask the system, so not inside a handler that
// forbids the heap. None raises except by running out of memory.
class TLiveSnapshot final : public ISnapshotModules,
                            public ISnapshotProcesses,
                            public ISnapshotThreads {
 public:
  std::vector<TModuleRow> Modules() const override;
  std::vector<TDovaroProcessInfo> Processes() const override;
  std::vector<TDovaroThreadEntry> Threads() const override;
};
const TLiveSnapshot& LiveSnapshot();

// Whether a report's reader brings its list up to date before reading it,
// or reads it as the handling sequence brought it up to date just before.
enum TListRead : std::uint8_t { lrRefreshFirst, lrAsRefreshed };

// The modules list as a report reads it.
class TLiveModules final : public ISnapshotModules {
 public:
  explicit TLiveModules(TListRead read = lrRefreshFirst) : read_(read) {}
  std::vector<TModuleRow> Modules() const override;

 private:
  TListRead read_;
};

// The processes list as a report reads it; rebuilt through `cache` when one
// is given.
class TLiveProcesses final : public ISnapshotProcesses {
 public:
  explicit TLiveProcesses(TProcessFactsCache* cache = nullptr, TListRead read = lrRefreshFirst)
      : cache_(cache), read_(read) {}
  std::vector<TDovaroProcessInfo> Processes() const override;

 private:
  TProcessFactsCache* cache_;
  TListRead read_;
};
