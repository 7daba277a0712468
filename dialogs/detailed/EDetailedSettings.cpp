/*
 * Keeps the detailed dialog's placement and column widths as decimal text in one INI section. Each
 * read or write pass opens the file once through TSettings; reads start from the defaults and
 * replace each value that parses, writes go key by key and drop any failure. The rectangle is
 * written only in the normal state, so a maximised or minimised close leaves the stored restored
 * size as it was.
 */
#include "dialogs/detailed/EDetailedSettings.h"

#include <charconv>
#include <exception>

#include "core/ECoreSystemServices.h"
#include "dialogs/EDialogs.h"
#include "platform/runtime/IniFile.h"
#include "platform/runtime/TextTrim.h"

namespace {

constexpr char kWidthKey[] = "Width";
constexpr char kHeightKey[] = "Height";
constexpr char kLeftKey[] = "Left";
constexpr char kTopKey[] = "Top";
constexpr char kStateKey[] = "WindowsState";

// The settings file, found once for all the values read or written
// together; none when there is no place for it (reads then give the
// defaults, writes are dropped: the dialog goes on).
class TSettings {
 public:
  // A location that cannot be found throws; file_ then stays empty and every Read gives "", which
  // parses to nothing.
  TSettings() {
    try {
      file_.emplace(IniFileLocation(kDialogSettingsFile));
    } catch (const std::exception&) {
    }
  }
  std::string Read(const std::string& key) const {
    return file_ ? file_->ReadString(kCoordinatesSection, key, "") : std::string();
  }
  void Write(const std::string& key, int value) {
    if (!file_) return;
    try {
      file_->WriteString(kCoordinatesSection, key, std::to_string(value));
    } catch (const std::exception&) {
      // Refused: the dialog opens with the defaults next time.
    }
  }

 private:
  std::optional<TIniFile> file_;
};

// The trimmed text must be a decimal int in full: " 745 " gives 745 and "-20" gives -20, while "",
// "12px" and a number beyond int's range give nothing.
std::optional<int> Number(const std::string& text) {
  const std::string_view trimmed = TrimBlanks(text);
  int value = 0;
  const char* end = trimmed.data() + trimmed.size();
  const auto [stop, error] = std::from_chars(trimmed.data(), end, value);
  if (trimmed.empty() || error != std::errc() || stop != end) return std::nullopt;
  return value;
}

}  // namespace

std::string ColumnKey(TDetailedList list, int column) {
  switch (list) {
    case TDetailedList::CallStack:
      // For example (Modules, 2) gives "ColMod2".
      return "Col" + std::to_string(column);
    case TDetailedList::Modules:
      return "ColMod" + std::to_string(column);
    case TDetailedList::Processes:
      return "ColPro" + std::to_string(column);
  }
  return {};
}

// One width per column of the list; ReadColumnWidths reads exactly this many keys.
std::vector<int> DefaultColumnWidths(TDetailedList list) {
  switch (list) {
    case TDetailedList::CallStack:
      return {89, 92, 126, 126, 200, 61};
    case TDetailedList::Modules:
      return {80, 96, 175, 50, 54, 80, 712};
    case TDetailedList::Processes:
      return {48, 134, 232, 56, 57, 47, 52, 330};
  }
  return {};
}

int SettingNumber(const std::string& text, int fallback) {
  return Number(text).value_or(fallback);
}

TDetailedPlacement ReadPlacement() {
  const TSettings settings;
  TDetailedPlacement placement;
  placement.Width = SettingNumber(settings.Read(kWidthKey), placement.Width);
  placement.Height = SettingNumber(settings.Read(kHeightKey), placement.Height);
  // Left and Top have no fallback: absent or unreadable, they stay empty and the dialog is
  // centred.
  placement.Left = Number(settings.Read(kLeftKey));
  placement.Top = Number(settings.Read(kTopKey));
  // The state is taken as stored, without checking it against the enum.
  placement.State = SettingNumber(settings.Read(kStateKey), placement.State);
  return placement;
}

void WritePlacement(const TDetailedPlacement& placement) {
  TSettings settings;
  if (placement.State == wsNormal) {
    settings.Write(kWidthKey, placement.Width);
    settings.Write(kHeightKey, placement.Height);
    if (placement.Left) settings.Write(kLeftKey, *placement.Left);
    if (placement.Top) settings.Write(kTopKey, *placement.Top);
  }
  settings.Write(kStateKey, placement.State);
}

std::vector<int> ReadColumnWidths(TDetailedList list) {
  const TSettings settings;
  std::vector<int> widths = DefaultColumnWidths(list);
  // Key i overrides default i only when it parses.
  for (std::size_t i = 0; i < widths.size(); ++i) {
    widths[i] = SettingNumber(settings.Read(ColumnKey(list, static_cast<int>(i))), widths[i]);
  }
  return widths;
}

void WriteColumnWidths(TDetailedList list, const std::vector<int>& widths) {
  TSettings settings;
  // Writes as many keys as widths are given, keyed by index.
  for (std::size_t i = 0; i < widths.size(); ++i) {
    settings.Write(ColumnKey(list, static_cast<int>(i)), widths[i]);
  }
}
