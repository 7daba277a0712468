/*
 * Backs the snapshot interfaces with the process-wide modules, processes and threads lists.
 * TLiveSnapshot hands modules and processes to default TLiveModules and TLiveProcesses objects.
 * These refresh their list before reading it unless built with lrAsRefreshed. Threads are copied,
 * and each gets the class name of its live object.
 */
#include "snapshot/ESnapshot.h"
#include "snapshot/ESnapshotModules.h"
#include "snapshot/ESnapshotObjectClass.h"
#include "core/ECoreModules.h"

namespace {

std::vector<TModuleRow> ModuleRows() {
  std::vector<TModuleRow> rows;
  // Each record becomes a row, with its handle stored as a number.
  ModulesList().ForEach([&](const TDovaroModuleInfo& module) {
    rows.push_back({reinterpret_cast<std::uintptr_t>(module.Handle), module.FileName,
                    module.Description, module.Version, module.Size, module.LastModified});
  });
  return rows;
}

}  // namespace

std::vector<TModuleRow> TLiveSnapshot::Modules() const {
  return TLiveModules().Modules();
}

std::vector<TDovaroProcessInfo> TLiveSnapshot::Processes() const {
  return TLiveProcesses().Processes();
}

std::vector<TDovaroThreadEntry> TLiveSnapshot::Threads() const {
  std::vector<TDovaroThreadEntry> threads = ThreadsList().Entries();
  for (TDovaroThreadEntry& thread : threads)
    thread.ClassName = LiveObjectClassName(thread.ThreadObject);
  return threads;
}

const TLiveSnapshot& LiveSnapshot() {
  // One shared instance, built on the first call.
  static const TLiveSnapshot snapshot;
  return snapshot;
}

std::vector<TModuleRow> TLiveModules::Modules() const {
  if (read_ == lrRefreshFirst) RefreshModules();
  return ModuleRows();
}

std::vector<TDovaroProcessInfo> TLiveProcesses::Processes() const {
  if (read_ == lrRefreshFirst) RefreshProcesses(cache_);
  return ProcessesList().Records();
}
