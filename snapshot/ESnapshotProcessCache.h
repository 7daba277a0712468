// What the processes list keeps from one report to the next, so that a
// repeated report asks the system only what can have changed: the
// description and version of each program file, kept with the file's stamp
// (last change and size), and the full path of each process's program,
// kept with the process's start (an id that starts again is another
// process). The list itself, priorities, memory and thread counts are read
// again for every report.
//
// TCachingProcessSource puts the cache in front of another source; a stamp
// that cannot be read means no keeping. Any thread may use the cache: every
// access only tries its lock and counts as a miss (the fact is read from the
// system) when another thread holds it, so a reporting thread never waits
// for a thread that may be suspended. Pure: no windows.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "snapshot/ESnapshotProcesses.h"

class TProcessFactsCache {
 public:
  struct TVersionFacts {
    std::string Description, Version;
  };
  std::optional<TVersionFacts> FindVersion(const std::string& path, const TFileStamp& stamp) const;
  void KeepVersion(const std::string& path, const TFileStamp& stamp, TVersionFacts facts);
  std::optional<std::string> FindPath(std::uint32_t processId, const std::string& exeFile,
                                      std::uint64_t start) const;
  void KeepPath(std::uint32_t processId, const std::string& exeFile, std::uint64_t start,
                std::string path);

 private:
  // More entries than any machine has programs or processes: past it the
  // maps start again rather than grow without bound.
  static constexpr std::size_t kMostEntries = 4096;
  struct TKeptVersion {
    TFileStamp Stamp;
    TVersionFacts Facts;
  };
  struct TKeptPath {
    std::string ExeFile;
    std::uint64_t Start = 0;
    std::string Path;
  };
  mutable std::mutex lock_;
  std::map<std::string, TKeptVersion> versions_;
  std::map<std::uint32_t, TKeptPath> paths_;
};

// `inner` with the cache in front of its program paths and file versions.
class TCachingProcessSource final : public TProcessSource {
 public:
  TCachingProcessSource(const TProcessSource& inner, TProcessFactsCache& cache)
      : inner_(inner), cache_(cache) {}
  TProcessListing Listing() const override { return inner_.Listing(); }
  std::vector<std::uint32_t> ProcessIds(std::size_t limit) const override {
    return inner_.ProcessIds(limit);
  }
  std::vector<TProcessSnapshotEntry> SnapshotProcesses() const override {
    return inner_.SnapshotProcesses();
  }
  std::optional<TProcessHandleFacts> ReadThroughHandle(std::uint32_t processId) const override {
    return inner_.ReadThroughHandle(processId);
  }
  std::string ModulePath(std::uint32_t processId, const std::string& moduleName) const override;
  void FileVersionFacts(const std::string& path, std::string& description,
                        std::string& version) const override;
  std::vector<std::uint32_t> ThreadOwners() const override { return inner_.ThreadOwners(); }
  std::optional<TFileStamp> FileStamp(const std::string& path) const override {
    return inner_.FileStamp(path);
  }
  std::optional<std::uint64_t> ProcessStart(std::uint32_t processId) const override {
    return inner_.ProcessStart(processId);
  }

 private:
  const TProcessSource& inner_;
  TProcessFactsCache& cache_;
};
