/*
 * Implements TLogFile on top of the file and format helpers. The constructor resolves the log's
 * place, takes the lock for a writer and parses the file; the other methods read or edit the
 * parsed reports by index, and Save writes them back.
 */
#include "log/ELogManager.h"

#include "core/ECoreSystemServices.h"
#include "platform/runtime/Exception.h"
#include "log/ELogManagerItems.h"

namespace {

bool ValidIndex(const TStoredReports& reports, int index) {
  return index >= 0 && static_cast<std::size_t>(index) < reports.size();
}

}  // namespace

TLogFile::TLogFile(const std::string& fileName, bool readOnly) : readOnly_(readOnly) {
  try {
    fileName_ = WritableLocation(fileName, true, readOnly);
  } catch (const EInOutError&) {
    // A writer without a writable place fails. A reader falls back to the expanded name and stays
    // empty without reading.
    if (!readOnly) throw;
    fileName_ = ExpandVariables(fileName);  // read only: no place holds the file
    return;
  }
  // The lock is taken before the file is read, so the loaded reports are the file as it stands
  // under this object's lock.
  if (!readOnly) lock_.emplace(fileName_);
  // A missing file leaves reports_ empty.
  if (const std::optional<std::string> bytes = ReadLogFileBytes(fileName_))
    reports_ = ParseLogFileText(*bytes);
}

void TLogFile::Append(std::string_view report, int limit) {
  AppendStoredReport(reports_, report, limit);
}

void TLogFile::Save() {
  if (readOnly_) throw EInOutError("Log file \"" + fileName_ + "\" is open for reading only");
  ReplaceLogFileBytes(fileName_, LogFileText(reports_));
}

std::string TLogFile::WholeText() const {
  return WholeLogText(reports_);
}

std::string TLogFile::ItemValue(std::string_view item, int index) const {
  return ValidIndex(reports_, index) ? ReportItemValue(reports_[index], item) : std::string();
}

void TLogFile::SetItemValue(std::string_view item, std::string_view value, int index,
                            std::string_view label) {
  if (ValidIndex(reports_, index)) SetReportItemValue(reports_[index], item, value, label);
}

int TLogFile::FindReport(std::string_view item, std::string_view value) const {
  // The scan runs to the end so that the last match wins; matches at 1 and 3, for example, give 3.
  int found = -1;
  for (std::size_t index = 0; index < reports_.size(); ++index)
    if (ReportItemIs(reports_[index], item, value)) found = static_cast<int>(index);
  return found;
}
