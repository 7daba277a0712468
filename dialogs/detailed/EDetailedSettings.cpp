#include "dialogs/detailed/EDetailedSettings.h"

#include <charconv>
#include <exception>

#include "core/ECoreSystemServices.h"
#include "platform/runtime/TextTrim.h"

namespace {

constexpr char kSettingsFile[] = "ZuderaDod.ini";
constexpr char kWidthKey[] = "Width";
constexpr char kHeightKey[] = "Height";
constexpr char kLeftKey[] = "Left";
constexpr char kTopKey[] = "Top";
constexpr char kStateKey[] = "WindowsState";

std::string Read(const std::string& key) {
  return IniRead(kSettingsFile, kCoordinatesSection, key, "");
}

void Write(const std::string& key, int value) {
  try {
    IniWrite(kSettingsFile, kCoordinatesSection, key, std::to_string(value));
  } catch (const std::exception&) {
    // No writable place: the dialog opens with the defaults next time.
  }
}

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
      return "Col" + std::to_string(column);
    case TDetailedList::Modules:
      return "ColMod" + std::to_string(column);
    case TDetailedList::Processes:
      return "ColPro" + std::to_string(column);
  }
  return {};
}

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
  TDetailedPlacement placement;
  placement.Width = SettingNumber(Read(kWidthKey), placement.Width);
  placement.Height = SettingNumber(Read(kHeightKey), placement.Height);
  placement.Left = Number(Read(kLeftKey));
  placement.Top = Number(Read(kTopKey));
  placement.State = SettingNumber(Read(kStateKey), placement.State);
  return placement;
}

void WritePlacement(const TDetailedPlacement& placement) {
  if (placement.State == wsNormal) {
    Write(kWidthKey, placement.Width);
    Write(kHeightKey, placement.Height);
    if (placement.Left) Write(kLeftKey, *placement.Left);
    if (placement.Top) Write(kTopKey, *placement.Top);
  }
  Write(kStateKey, placement.State);
}

std::vector<int> ReadColumnWidths(TDetailedList list) {
  std::vector<int> widths = DefaultColumnWidths(list);
  for (std::size_t i = 0; i < widths.size(); ++i) {
    widths[i] = SettingNumber(Read(ColumnKey(list, static_cast<int>(i))), widths[i]);
  }
  return widths;
}

void WriteColumnWidths(TDetailedList list, const std::vector<int>& widths) {
  for (std::size_t i = 0; i < widths.size(); ++i) {
    Write(ColumnKey(list, static_cast<int>(i)), widths[i]);
  }
}
