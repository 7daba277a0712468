#include "report/EReportFactsCache.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <utility>
#include <vector>

#include "report/ESysInfoWin32.h"

struct TReportFactsCache::TKept {
  struct TKeptItem {
    std::string Stamp, Value;
  };
  std::mutex ItemsLock;
  std::array<std::optional<TKeptItem>, kSystemItemCount> Items;
  TProcessFactsCache Processes;
  std::mutex LibrariesLock;
  std::vector<std::string> Libraries;
};

TReportFactsCache::TReportFactsCache(bool enabled)
    : enabled_(enabled),
      kept_(std::make_shared<TKept>()),
      worker_(std::make_unique<TBoundedWorker>()) {}

TReportFactsCache::TReportFactsCache(std::shared_ptr<TKept> kept)
    : enabled_(true), kept_(std::move(kept)) {}

TReportFactsCache::~TReportFactsCache() = default;

std::optional<std::string> TReportFactsCache::FindItem(TSystemItem item,
                                                       std::string_view stamp) const {
  if (!enabled_ || item >= kSystemItemCount) return std::nullopt;
  const std::unique_lock<std::mutex> hold(kept_->ItemsLock, std::try_to_lock);
  if (!hold) return std::nullopt;
  const auto& kept = kept_->Items[item];
  if (!kept || kept->Stamp != stamp) return std::nullopt;
  return kept->Value;
}

void TReportFactsCache::KeepItem(TSystemItem item, std::string stamp, std::string value) {
  if (!enabled_ || item >= kSystemItemCount) return;
  const std::unique_lock<std::mutex> hold(kept_->ItemsLock, std::try_to_lock);
  if (hold) kept_->Items[item] = TKept::TKeptItem{std::move(stamp), std::move(value)};
}

TProcessFactsCache* TReportFactsCache::Processes() {
  return enabled_ ? &kept_->Processes : nullptr;
}

void TReportFactsCache::HoldLibrary(const char* library) {
  if (!enabled_) return;
  const std::unique_lock<std::mutex> hold(kept_->LibrariesLock, std::try_to_lock);
  if (!hold) return;
  std::vector<std::string>& held = kept_->Libraries;
  if (std::find(held.begin(), held.end(), library) != held.end()) return;
  LoadLibraryForGood(library);
  held.emplace_back(library);
}

std::optional<std::string> TReportFactsCache::RunBounded(std::function<std::string()> query,
                                                         std::chrono::milliseconds bound) {
  if (!worker_ || closing_) return query();
  return worker_->Run(std::move(query), bound);
}
