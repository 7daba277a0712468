// The detailed dialog's settings in "ZuderaDod.ini", section "Coordinates":
// the detailed window's rectangle and state, and the column widths of its
// three lists, all as decimal text. A value that cannot be read gives its
// default; a failing write is dropped (the dialog goes on). No windows.h:
// the file is found through the options unit and read through the runtime.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "dialogs/detailed/EDetailedRows.h"

inline constexpr char kCoordinatesSection[] = "Coordinates";

// The window states as the settings store them.
enum TDetailedWindowState : int { wsNormal = 1, wsMaximised = 3, wsMinimised = 6 };

struct TDetailedPlacement {
  int Width = 745;
  int Height = 468;         // without the bottom area's extra height
  std::optional<int> Left;  // none: centred in the work area
  std::optional<int> Top;
  int State = wsNormal;
  bool operator==(const TDetailedPlacement&) const = default;
};

// "Col0" ... "Col5", "ColMod0" ... "ColMod6", "ColPro0" ... "ColPro7".
std::string ColumnKey(TDetailedList list, int column);
std::vector<int> DefaultColumnWidths(TDetailedList list);
// The decimal number of `text`, or `fallback` when it holds none.
int SettingNumber(const std::string& text, int fallback);

TDetailedPlacement ReadPlacement();
// "Width", "Height", "Left" and "Top" only when the state is normal;
// "WindowsState" always.
void WritePlacement(const TDetailedPlacement& placement);
std::vector<int> ReadColumnWidths(TDetailedList list);
void WriteColumnWidths(TDetailedList list, const std::vector<int>& widths);
