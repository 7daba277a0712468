// Preparing the report's kept facts after the engine's activation, on the
// cache's own thread, so that the first report finds them too.
#include <windows.h>

#include <thread>

#include "report/EReportFactsCache.h"
#include "report/ESysInfoWin32.h"
#include "snapshot/ESnapshotProcessCache.h"

namespace {

// The calling thread at low priority while it lives.
class TLowPriority {
 public:
  TLowPriority() : before_(GetThreadPriority(GetCurrentThread())) {
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_LOWEST);
  }
  ~TLowPriority() {
    if (before_ != THREAD_PRIORITY_ERROR_RETURN) SetThreadPriority(GetCurrentThread(), before_);
  }
  TLowPriority(const TLowPriority&) = delete;
  TLowPriority& operator=(const TLowPriority&) = delete;

 private:
  const int before_;
};

// This module, counted once more: a module that is released while the
// thread prepares stays loaded until the thread ends.
HMODULE ReferenceThisModule() {
  HMODULE module = nullptr;
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                     reinterpret_cast<LPCSTR>(&ReferenceThisModule), &module);
  return module;
}

}  // namespace

void TReportFactsCache::PrepareInBackground() {
  if (!enabled_) return;
  HMODULE module = ReferenceThisModule();
  try {
    std::thread([kept = kept_, module]() mutable {
      {
        TReportFactsCache filled(std::move(kept));
        try {
          PrepareReportFacts(filled);
        } catch (...) {
          // Preparing only saves time: what is missing is read at the fault.
        }
      }
      // Releases the module and ends the thread in one step, so that no code
      // of a module unloaded by this release runs afterwards.
      if (module) FreeLibraryAndExitThread(module, 0);
    }).detach();
  } catch (...) {
    if (module) FreeLibrary(module);  // no thread: the facts are gathered at the first fault
  }
}

void PrepareReportFacts(TReportFactsCache& cache) {
  const TLowPriority low;
  cache.HoldLibrary(kSpoolerLibrary);
  cache.HoldLibrary(kIpHelperLibrary);
  TLiveSystemInfo system(SystemFunction, &cache);
  for (int item = 0; item < kSystemItemCount; ++item) {
    const auto kept = static_cast<TSystemItem>(item);
    if (ItemStamp(kept, SystemFunction)) system.Value(kept);
  }
  if (TProcessFactsCache* processes = cache.Processes())
    BuildProcessesList(TCachingProcessSource(LiveProcessSource(), *processes));
}
