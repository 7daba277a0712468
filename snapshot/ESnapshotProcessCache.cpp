/*
 * The cache's four methods and the caching source's two overrides that use it. Each cache method
 * only tries the shared lock, so a busy lock makes a look-up a miss and a keep a no-op. An entry
 * counts only when its whole key matches: the file's stamp for versions, and the program name and
 * start for paths. TCachingProcessSource reads the key from the inner source first, looks in the
 * cache, and on a miss asks the inner source and keeps the answer.
 */
#include "snapshot/ESnapshotProcessCache.h"

std::optional<TProcessFactsCache::TVersionFacts> TProcessFactsCache::FindVersion(
    const std::string& path, const TFileStamp& stamp) const {
  // With std::try_to_lock, a lock held by another thread gives a miss at once instead of a wait.
  const std::unique_lock<std::mutex> hold(lock_, std::try_to_lock);
  if (!hold) return std::nullopt;
  const auto kept = versions_.find(path);
  // A stamp that differs means the file changed: it counts as a miss, and the stale entry stays
  // until KeepVersion overwrites it.
  if (kept == versions_.end() || !(kept->second.Stamp == stamp)) return std::nullopt;
  return kept->second.Facts;
}

void TProcessFactsCache::KeepVersion(const std::string& path, const TFileStamp& stamp,
                                     TVersionFacts facts) {
  const std::unique_lock<std::mutex> hold(lock_, std::try_to_lock);
  if (!hold) return;
  // At the limit the whole map is emptied, not just its oldest entry: with 4096 entries kept, one
  // new path leaves a single entry.
  if (versions_.size() >= kMostEntries) versions_.clear();
  versions_[path] = {stamp, std::move(facts)};
}

std::optional<std::string> TProcessFactsCache::FindPath(std::uint32_t processId,
                                                        const std::string& exeFile,
                                                        std::uint64_t start) const {
  const std::unique_lock<std::mutex> hold(lock_, std::try_to_lock);
  if (!hold) return std::nullopt;
  const auto kept = paths_.find(processId);
  // The same id with another program name or start is another process that reuses the id.
  if (kept == paths_.end() || kept->second.ExeFile != exeFile || kept->second.Start != start)
    return std::nullopt;
  return kept->second.Path;
}

void TProcessFactsCache::KeepPath(std::uint32_t processId, const std::string& exeFile,
                                  std::uint64_t start, std::string path) {
  const std::unique_lock<std::mutex> hold(lock_, std::try_to_lock);
  if (!hold) return;
  if (paths_.size() >= kMostEntries) paths_.clear();
  paths_[processId] = {exeFile, start, std::move(path)};
}

std::string TCachingProcessSource::ModulePath(std::uint32_t processId,
                                              const std::string& moduleName) const {
  // Without a start nothing is looked up or kept, so the path is read from the system every time.
  const std::optional<std::uint64_t> start = inner_.ProcessStart(processId);
  if (start) {
    if (auto kept = cache_.FindPath(processId, moduleName, *start)) return std::move(*kept);
  }
  std::string path = inner_.ModulePath(processId, moduleName);
  // A path that could not be read (a process still starting) is asked for
  // again next time. Should the id have started another process in between,
  // the path is kept with the start of one that is gone, and no later
  // look-up matches it.
  if (start && !path.empty()) cache_.KeepPath(processId, moduleName, *start, path);
  return path;
}

void TCachingProcessSource::FileVersionFacts(const std::string& path, std::string& description,
                                             std::string& version) const {
  const std::optional<TFileStamp> stamp = inner_.FileStamp(path);
  if (stamp) {
    if (auto kept = cache_.FindVersion(path, *stamp)) {
      description = std::move(kept->Description);
      version = std::move(kept->Version);
      return;
    }
  }
  inner_.FileVersionFacts(path, description, version);
  // Empty facts (a file with no version resource) are kept too, so that file is not read again
  // until its stamp changes.
  if (stamp) cache_.KeepVersion(path, *stamp, {description, version});
}
