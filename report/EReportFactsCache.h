// What the report keeps from one fault to the next while the engine is
// active, so that a repeated report asks the system only what can have
// changed: the collected items whose sources stay fixed while the process
// runs or come with a stamp that is cheap to read again at the fault (each
// item is kept with its stamp and collected again when the stamp differs),
// and the processes list's program paths and file versions. Besides, it
// keeps the libraries the collectors load for a query (the spooler, the IP
// helper) loaded from their first use on, rather than loading and releasing
// them at every report; and it owns the thread that runs the
// queries that may not return (the printer's) within a bound. After the
// engine's activation a thread of its own gathers the kept facts once, at
// low priority, so that the first report finds them too.
//
// The engine session owns one; the report's live sources take it
// explicitly. Switched off, it keeps and prepares nothing, and every fact is
// read from the system at the fault: the benchmark's and the tests'
// reference.
//
// For the reporting thread and the preparing one: every access only tries
// the lock and counts as a miss (the fact is read from the system) while the
// other holds it, so a thread suspended while holding it stops nobody. What
// is kept is shared with the preparing thread, which may outlive the cache.
// Pure: no windows.h.
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "snapshot/ESnapshotProcessCache.h"
#include "report/EBoundedWorker.h"
#include "report/ESysInfo.h"

class TReportFactsCache {
 public:
  explicit TReportFactsCache(bool enabled = true);
  ~TReportFactsCache();
  TReportFactsCache(const TReportFactsCache&) = delete;
  TReportFactsCache& operator=(const TReportFactsCache&) = delete;

  bool Enabled() const { return enabled_; }
  // The item's value kept with `stamp`; none when it was not kept, was kept
  // with another stamp, or the cache is off.
  std::optional<std::string> FindItem(TSystemItem item, std::string_view stamp) const;
  void KeepItem(TSystemItem item, std::string stamp, std::string value);
  // The processes list's cache; null when the cache is off.
  TProcessFactsCache* Processes();
  // Keeps `library` loaded from the first call on (nothing when the cache is
  // off). It stays loaded after the cache: releasing a library in the
  // module's detach, where the engine ends, is not safe.
  void HoldLibrary(const char* library);
  // Runs `query` on the cache's thread and waits for it up to `bound`
  // (TBoundedWorker::Run); on the calling thread once the cache is closing
  // or when it has no such thread.
  std::optional<std::string> RunBounded(std::function<std::string()> query,
                                        std::chrono::milliseconds bound);
  // From now on queries run on the calling thread: the engine is ending,
  // perhaps in the module's detach, where the loader lock may keep the
  // worker from answering.
  void Close() { closing_ = true; }
  // Starts a thread that gathers the kept facts and loads the held libraries
  // at low priority, then ends (nothing when the cache is off). For the
  // engine's activation. (Win32: EReportFactsPrepare.cpp.)
  void PrepareInBackground();

  struct TKept;

 private:
  // A second cache over the same kept facts, without a thread: the one the
  // preparing work fills.
  explicit TReportFactsCache(std::shared_ptr<TKept> kept);
  const bool enabled_;
  std::atomic<bool> closing_{false};
  std::shared_ptr<TKept> kept_;
  std::unique_ptr<TBoundedWorker> worker_;
};

// --- Win32 (EReportFactsPrepare.cpp) ---

// Gathers into `cache` what it keeps: the stamped collected items, the
// processes list's program paths and file versions, the held libraries; at
// low priority. Asks the system; never raises except by running out of
// memory.
void PrepareReportFacts(TReportFactsCache& cache);
