// How long the process snapshot takes in a real process: refreshing the
// modules list (first time, unchanged, after a module came and went),
// completing the entries a refresh made, rebuilding the processes list, and
// the threads list's operations with 20 live threads.
//
// Usage: snapshot_bench (run in build/bin, beside snapshot_package_fixture.dll).
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "bench/BenchMachine.h"
#include "debuginfo/EDebug.h"
#include "snapshot/ESnapshot.h"
#include "snapshot/ESnapshotModules.h"
#include "snapshot/ESnapshotSuspend.h"
#include "core/ECoreModules.h"
#include "exceptionlog/EngineStartup.h"

namespace {

// This is the number of waiting threads and of list entries. The per-entry and per-search figures
// divide by it.
constexpr int kThreads = 20;

// Microseconds per round of `rounds` runs of `work`.
double MicrosecondsPerRound(int rounds, const std::function<void()>& work) {
  // The whole loop is timed once, so the std::function call overhead is included. For example, 20
  // rounds taking 400 µs in total give 20.0. `rounds` must be above zero.
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < rounds; ++i) work();
  const std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
  return spent.count() / rounds;
}

void Print(const char* what, double microseconds, const char* detail = "") {
  // The name is left-aligned in 44 columns and the value right-aligned in 12 columns with one
  // decimal.
  std::printf("%-44s %12.1f us  %s\n", what, microseconds, detail);
}

// Threads that wait until the object goes away.
class TWaitingThreads {
 public:
  // The event is manual-reset and starts unsignaled, so one SetEvent releases every thread and
  // stays set. Ids are pushed in the same order as handles, so index i pairs them.
  TWaitingThreads() : release_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {
    for (int i = 0; i < kThreads; ++i) {
      DWORD id = 0;
      handles_.push_back(CreateThread(nullptr, 0, Wait, release_, 0, &id));
      ids_.push_back(id);
    }
  }
  ~TWaitingThreads() {
    // All threads must exit before their handles and the event are closed, so none waits on a
    // closed handle. Twenty handles is within WaitForMultipleObjects' limit of 64.
    SetEvent(release_);
    WaitForMultipleObjects(static_cast<DWORD>(handles_.size()), handles_.data(), TRUE, INFINITE);
    for (const HANDLE handle : handles_) CloseHandle(handle);
    CloseHandle(release_);
  }
  const std::vector<HANDLE>& Handles() const { return handles_; }
  const std::vector<DWORD>& Ids() const { return ids_; }

 private:
  static DWORD WINAPI Wait(void* release) {
    WaitForSingleObject(release, INFINITE);
    return 0;
  }
  HANDLE release_;
  std::vector<HANDLE> handles_;
  std::vector<DWORD> ids_;
};

void ModuleFigures() {
  // This runs only one round because just the first refresh registers everything. Later rounds
  // would time the unchanged case.
  const double first = MicrosecondsPerRound(1, RefreshModules);
  char detail[64];
  std::snprintf(detail, sizeof detail, "(%zu modules)", ModulesList().Count());
  Print("RefreshModules, first (registers all)", first, detail);
  const double completing = MicrosecondsPerRound(1, [] {
    // After the first refresh, this is one pass that asks for the entry of every loaded module's
    // handle.
    for (const std::uintptr_t handle : LoadedModuleHandles()) ModuleEntryByHandle(handle);
  });
  Print("ModuleEntryByHandle completing every entry", completing);
  Print("RefreshModules, nothing changed", MicrosecondsPerRound(20, RefreshModules));
  Print("RefreshModules, one module loaded",
        MicrosecondsPerRound(5,
                             [] {
                               // Each round makes two refreshes that see a change, so the round
                               // time is halved. Each half includes the load or unload itself.
                               const HMODULE module = LoadLibraryA("snapshot_package_fixture.dll");
                               RefreshModules();
                               FreeLibrary(module);
                               RefreshModules();
                             }) /
            2,
        "(half of load + refresh + unload + refresh)");
  Print("TLiveSnapshot::Modules (refresh and rows)",
        MicrosecondsPerRound(20, [] { LiveSnapshot().Modules(); }));
}

void ProcessFigures() {
  const double refresh = MicrosecondsPerRound(10, [] { RefreshProcesses(); });
  char detail[64];
  // The count comes from the list as the tenth refresh left it.
  std::snprintf(detail, sizeof detail, "(%zu processes)", ProcessesList().Records().size());
  Print("RefreshProcesses", refresh, detail);
}

void ThreadFigures() {
  // The threads live until the end of the function, so every entry below refers to a live thread,
  // including when PurgeEnded runs.
  const TWaitingThreads threads;
  TDovaroThreadsList list;
  const auto addAll = [&] {
    for (int i = 0; i < kThreads; ++i) {
      TDovaroThreadEntry entry;
      entry.ThreadId = threads.Ids()[i];
      // Id and handle come from the same index, so each entry describes one thread.
      entry.ThreadHandle = threads.Handles()[i];
      list.Add(std::move(entry));
    }
  };
  // This runs once, so the list is filled a single time before the searches, copy and purge use
  // it.
  Print("Add (purging first), per entry", MicrosecondsPerRound(1, addAll) / kThreads);
  // Each round searches all 20 ids. For example, 40 µs per round divided by 20 gives 2.0 µs per
  // search.
  Print("FindByThreadId, per search", MicrosecondsPerRound(1000, [&] {
                                        for (const DWORD id : threads.Ids())
                                          list.FindByThreadId(id);
                                      }) / kThreads);
  Print("Copy of the list (20 entries)",
        MicrosecondsPerRound(1000, [&] { const TDovaroThreadsList copy(list); }));
  Print("PurgeEnded (20 live entries)", MicrosecondsPerRound(100, [&] { list.PurgeEnded(); }));
  Print("TSuspendedThread, per thread",
        MicrosecondsPerRound(10,
                             [&] {
                               // Each holder lives only for its own statement, so every thread is
                               // suspended and resumed before the next one is taken.
                               for (const DWORD id : threads.Ids()) const TSuspendedThread held(id);
                             }) /
            kThreads,
        "(suspend, read registers, resume)");
  // Delete comes last and runs once, because it removes the entries the earlier steps needed.
  Print("Delete, per entry", MicrosecondsPerRound(1, [&] {
                               for (const DWORD id : threads.Ids()) list.Delete(id);
                             }) / kThreads);
}

}  // namespace

int main() {
  PrintExecutionLine();
  // The context is static, so it lives to the end of the program, past EndEngineUnits. The units
  // are started before any figure because the snapshot calls use them.
  static TEngineContext context;
  StartEngineUnits(context);
  ModuleFigures();
  ProcessFigures();
  ThreadFigures();
  EndEngineUnits();
  return 0;
}
