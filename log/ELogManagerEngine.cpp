/*
 * Runs the log stage for one exception: the duplicate check, the version check and the save each
 * open the log through OpenLogFile and do their work inside Guarded, so anything raised comes back
 * as a TLogFailure. Each then calls CloseLogFile, which releases the log's lock before returning,
 * on failure too. The duplicate_ flag links the steps: CheckDuplicate sets it, CheckLogVersion
 * clears it after deleting the file, and SaveReportToLog skips the append while it is set.
 */
#include "log/ELogManagerEngine.h"

#include <charconv>

#include "core/ECoreSystemServices.h"
#include "platform/runtime/Exception.h"

namespace {

constexpr char kBugIdItem[] = "2.7";
constexpr char kCountItem[] = "2.8";
constexpr char kCountLabel[] = "Count";
constexpr char kVersionItem[] = "1.3";

// The stored count, 1 when the text is no decimal number.
long StoredCount(const std::string& text) {
  long value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  // For example, "7" gives 7, while "7x" stops before the end and "" is empty, so both give 1. A
  // missing count therefore becomes 2 after the first repeat.
  return error == std::errc() && stop == end && !text.empty() ? value : 1;
}

// Runs `step`, turning whatever it raises into a failure.
template <class Step>
std::optional<TLogFailure> Guarded(Step&& step) {
  try {
    step();
    return std::nullopt;
  } catch (const Exception& failure) {
    // Any other exception gives an empty message, which WarningText turns into the general text.
    return TLogFailure{failure.Message()};
  } catch (...) {
    return TLogFailure{};
  }
}

}  // namespace

std::string TLogFailure::WarningText() const {
  return Message.empty() ? "General 'Log' error." : "[Log] " + Message;
}

TLogFile& TLogManager::OpenLogFile(const TDovaroModuleOptions& options) {
  const std::string name = ExpandVariables(options.LogFileName());
  // A different expanded name frees the old object and its lock first. The same name reuses the
  // loaded object without reading the file again.
  if (current_ && currentName_ != name) CloseLogFile();
  if (!current_) {
    current_ = std::make_unique<TLogFile>(name, false);
    currentName_ = name;
  }
  return *current_;
}

void TLogManager::CloseLogFile() {
  current_.reset();
  currentName_.clear();
}

std::optional<TLogFailure> TLogManager::CheckDuplicate(const TDovaroModuleOptions& options,
                                                       std::string_view bugId, bool countIt) {
  // Cleared before the flag test, so no result from the previous exception survives when the check
  // is off or fails.
  duplicate_ = false;
  if (!(options.LogFlags() & LogSkipDuplicates)) return std::nullopt;
  std::optional<TLogFailure> failure = Guarded([&] {
    TLogFile& log = OpenLogFile(options);
    const int index = log.FindReport(kBugIdItem, bugId);
    duplicate_ = index != -1;
    if (!duplicate_ || !countIt) return;
    // For example, a stored count of "3" is written back as "4".
    const long count = StoredCount(log.ItemValue(kCountItem, index));
    log.SetItemValue(kCountItem, std::to_string(count + 1), index, kCountLabel);
    log.Save();
  });
  CloseLogFile();
  return failure;
}

std::optional<TLogFailure> TLogManager::CheckLogVersion(const TDovaroModuleOptions& options,
                                                        std::string_view runningVersion) {
  if (!(options.LogFlags() & LogVersionCheck)) return std::nullopt;
  std::optional<TLogFailure> failure = Guarded([&] {
    // The file is deleted under the lock it was read under, so a report
    // saved meanwhile by another program of the new version survives.
    TLogFile& log = OpenLogFile(options);
    // Reports are kept oldest first, so the last index is the newest report.
    const std::string stored = log.ItemValue(kVersionItem, log.ReportCount() - 1);
    // An empty stored version, such as a report without item 1.3, keeps the file.
    if (stored.empty() || stored == runningVersion) return;
    if (!DeleteLogFile(log.FileName()))
      throw EInOutError("Cannot delete log file \"" + log.FileName() + "\"");
    // The report it repeated was in the deleted file, so the next save must append it.
    duplicate_ = false;
  });
  CloseLogFile();
  return failure;
}

TLogSaveResult TLogManager::SaveReportToLog(const TDovaroModuleOptions& options,
                                            std::string_view report, ILogStageEvents& events) {
  TLogSaveResult result;
  if (!options.WriteLogFile()) return result;
  bool goAhead = true;
  // A cleared goAhead still appends and builds WholeLog; it only skips the Save below.
  events.BeforeLog(goAhead);
  for (;;) {
    result.LastFailure = Guarded([&] {
      // A retry must not find the report of the failed attempt in the list.
      CloseLogFile();
      TLogFile& log = OpenLogFile(options);
      if (!duplicate_) log.Append(report, static_cast<int>(options.MaxLoggedErrors()));
      // Taken after the append, so the new report is part of the text.
      if (options.SendFlags() & SendWholeLog) result.WholeLog = log.WholeText();
      if (goAhead) {
        log.Save();
        result.Saved = true;
      }
    });
    // The lock is never held while the program's handlers run.
    CloseLogFile();
    if (!result.LastFailure) break;
    bool retry = false;
    events.LogFailed(*result.LastFailure, retry);
    // Attempts repeat for as long as the handler asks. LastFailure keeps only the latest attempt's
    // failure.
    if (!retry) break;
  }
  // AfterLog receives a copy, so whatever it writes into `saved` leaves result.Saved unchanged.
  bool saved = result.Saved;
  events.AfterLog(saved);
  return result;
}
