/*
 * Implements the facts cache's stores and its bounded worker. Each store only tries its own mutex,
 * so a busy lock turns a find into a miss and a keep into a no-op rather than a wait. A
 * switched-off cache does neither. The worker is made by the first RunBounded call that wins the
 * worker lock, and its thread writes its id into the shared value that OwnThreadId reads. After
 * Close, every query runs on the caller.
 */
#include "report/EReportFactsCache.h"

#include <algorithm>
#include <utility>

#include "leaks/TrackingAllocator.h"
#include "report/ESysInfoWin32.h"

std::optional<std::string> TReportFactsCache::FindItem(TSystemItem item,
                                                       std::string_view stamp) const {
  // An item at or past kSystemItemCount has no slot in items_ and reads as a miss.
  if (!enabled_ || item >= kSystemItemCount) return std::nullopt;
  const std::unique_lock<std::mutex> hold(itemsLock_, std::try_to_lock);
  if (!hold) return std::nullopt;
  const std::optional<TKeptItem>& kept = items_[item];
  if (!kept || kept->Stamp != stamp) return std::nullopt;
  return kept->Value;
}

void TReportFactsCache::KeepItem(TSystemItem item, std::string stamp, std::string value) {
  if (!enabled_ || item >= kSystemItemCount) return;
  const std::unique_lock<std::mutex> hold(itemsLock_, std::try_to_lock);
  if (hold) items_[item] = TKeptItem{std::move(stamp), std::move(value)};
}

void TReportFactsCache::HoldLibrary(const char* library) {
  if (!enabled_) return;
  const std::unique_lock<std::mutex> hold(librariesLock_, std::try_to_lock);
  // Names are compared by content, so a library named twice is loaded once; a busy lock skips the
  // load for this call only.
  if (!hold || std::find(libraries_.begin(), libraries_.end(), library) != libraries_.end()) return;
  LoadLibraryForGood(library);
  libraries_.emplace_back(library);
}

std::shared_ptr<std::atomic<std::uint32_t>> TReportFactsCache::MakeWorkerThreadId() {
  // It may stay with the worker's thread to the process end.
  const TUntrackedAllocations untracked;
  return std::make_shared<std::atomic<std::uint32_t>>(0);
}

std::optional<std::string> TReportFactsCache::RunBounded(std::function<std::string()> query,
                                                         std::chrono::milliseconds bound) {
  if (closing_) return query();
  TBoundedWorker* worker = nullptr;
  {
    const std::unique_lock<std::mutex> hold(workerLock_, std::try_to_lock);
    if (hold) {
      if (!worker_) {
        // The worker's state stays with its thread to the process end.
        const TUntrackedAllocations untracked;
        worker_ =
            std::make_unique<TBoundedWorker>([id = workerThreadId_] { *id = CallingThreadId(); });
      }
      worker = worker_.get();
    }
  }
  // Another thread is making the worker: this query goes without it.
  if (!worker) return query();
  return worker->Run(std::move(query), bound);
}
