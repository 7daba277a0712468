// What the report keeps from one fault to the next while the engine is
// active, so that a repeated report asks the system only what can have
// changed: the collected items whose sources stay fixed while the process
// runs or come with a stamp that is cheap to read again at the fault (each
// item is kept with its stamp and collected again when the stamp differs),
// and the processes list's program paths and file versions. Facts are kept
// as the first report gathers them. Besides, it keeps the libraries the
// collectors load for a query (the spooler, the IP helper) loaded from their
// first use on, rather than loading and releasing them at every report; and
// it owns the thread that runs the queries that may not return (the
// printer's) within a bound.
//
// The engine session owns one; the report's live sources take it
// explicitly. Switched off, it keeps nothing and every fact is read from the
// system at the fault: the benchmark's and the tests' reference.
//
// Any thread may use it: each access only tries the lock and counts as a
// miss (the fact is read from the system) while another thread holds it, so
// a reporting thread never waits for a thread that may be suspended.
// Pure: no windows.h.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "snapshot/ESnapshotProcessCache.h"
#include "report/EBoundedWorker.h"
#include "report/ESysInfo.h"

class TReportFactsCache {
 public:
  explicit TReportFactsCache(bool enabled = true) : enabled_(enabled) {}
  TReportFactsCache(const TReportFactsCache&) = delete;
  TReportFactsCache& operator=(const TReportFactsCache&) = delete;

  bool Enabled() const { return enabled_; }
  // The item's value kept with `stamp`; none when it was not kept, was kept
  // with another stamp, or the cache is off.
  std::optional<std::string> FindItem(TSystemItem item, std::string_view stamp) const;
  void KeepItem(TSystemItem item, std::string stamp, std::string value);
  // The processes list's cache; null when the cache is off.
  TProcessFactsCache* Processes() { return enabled_ ? &processes_ : nullptr; }
  // Keeps `library` loaded from the first call on (nothing when the cache is
  // off). It stays loaded after the cache: releasing a library in the
  // module's detach, where the engine ends, is not safe.
  void HoldLibrary(const char* library);
  // Runs `query` on the cache's thread (made at the first call, during a
  // report rather than in the module's entry) and waits for it up to
  // `bound` (TBoundedWorker::Run); on the calling thread once the cache is
  // closing.
  std::optional<std::string> RunBounded(std::function<std::string()> query,
                                        std::chrono::milliseconds bound);
  // From now on queries run on the calling thread: the engine is ending,
  // perhaps in the module's detach, where the loader lock may keep the
  // worker from answering.
  void Close() { closing_ = true; }
  // Whether `threadId` is the cache's own thread: an engine thread, which
  // handling neither pauses nor lists.
  bool IsOwnThread(std::uint32_t threadId) const {
    return threadId != 0 && threadId == OwnThreadId();
  }
  // The cache's thread, 0 before it is made.
  std::uint32_t OwnThreadId() const { return workerThreadId_->load(); }

 private:
  struct TKeptItem {
    std::string Stamp, Value;
  };
  const bool enabled_;
  std::atomic<bool> closing_{false};
  mutable std::mutex itemsLock_;
  std::array<std::optional<TKeptItem>, kSystemItemCount> items_;
  TProcessFactsCache processes_;
  std::mutex librariesLock_;
  std::vector<std::string> libraries_;
  std::mutex workerLock_;
  std::unique_ptr<TBoundedWorker> worker_;
  // Shared with the thread, which notes its id when it starts and may
  // outlive the cache.
  const std::shared_ptr<std::atomic<std::uint32_t>> workerThreadId_ = MakeWorkerThreadId();
  static std::shared_ptr<std::atomic<std::uint32_t>> MakeWorkerThreadId();
};
