// The detailed dialog in the tests: shown over the report fixture's
// exception (its report's sections, call stack, modules and processes), and
// read and worked from the answering thread as a person and a screen reader
// would: tabs clicked, list cells and rich text read through the controls'
// messages, pixels read from the screen.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/detailed/EDetailedDialog.h"
#include "dialogs/detailed/EDetailedResources.h"
#include "dialogs/detailed/EDetailedSettings.h"
#include "core/ECoreSystemServices.h"
#include "report/EReportText.h"
#include "tests/dialogs/DetailedContent.h"
#include "tests/dialogs/DialogDriver.h"
#include "tests/report/ReportFixture.h"
#include "tests/support/ScreenPixels.h"
#include "tests/support/WaitFor.h"

// The fixture's report and the detailed dialog showing it.
struct TDetailedFixture {
  TReportFixture Report;
  TBugReport Bug;
  std::unique_ptr<TDetailedDialog> Dialog;

  TDetailedFixture() {
    Report.Options.SetLogFlags(LogModulesAndProcesses | LogAssemblerAndCpu);
    Bug = BuildBugReport(Report.Exception, Report.Sources());
    Dialog = std::make_unique<TDetailedDialog>(DetailedContentOf(Report, Bug));
  }
};

// The options of a detailed dialog that opens expanded with all six tabs.
inline void OpenExpanded(TDovaroModuleOptions& options, int firstTab = 0) {
  options.SetLogFlags(LogModulesAndProcesses | LogAssemblerAndCpu);
  options.SetDialogFlags(static_cast<std::uint16_t>(options.DialogFlags() | DlgOpenDetailed));
  options.SetFirstTab(static_cast<std::uint8_t>(firstTab));
}

// Forgets the detailed window's place and the lists' column widths.
inline void ForgetDetailedSettings() {
  for (const char* key : {"Width", "Height", "Left", "Top", "WindowsState"})
    IniWrite(kDialogSettingsFile, kCoordinatesSection, key, "");
  for (TDetailedList list :
       {TDetailedList::CallStack, TDetailedList::Modules, TDetailedList::Processes}) {
    for (std::size_t i = 0; i < DefaultColumnWidths(list).size(); ++i)
      IniWrite(kDialogSettingsFile, kCoordinatesSection, ColumnKey(list, static_cast<int>(i)), "");
  }
}

inline std::string StoredSetting(const char* key) {
  return IniRead(kDialogSettingsFile, kCoordinatesSection, key, "");
}

// The page shown now: the dialog's visible child dialog.
inline HWND CurrentPage(HWND dialog) {
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    char className[16] = {};
    GetClassNameA(child, className, sizeof className);
    if (std::string(className) == "#32770" && IsWindowVisible(child)) return child;
  }
  return nullptr;
}

inline std::string PageLabel(HWND dialog) {
  HWND page = CurrentPage(dialog);
  return page ? WindowText(GetDlgItem(page, IDC_PAGE_LABEL)) : std::string();
}

inline HWND PageContent(HWND dialog) {
  HWND page = CurrentPage(dialog);
  return page ? GetDlgItem(page, IDC_PAGE_CONTENT) : nullptr;
}

inline void DoubleClickAt(HWND window, POINT point) {
  ClickAt(window, point);
  PostMessageA(window, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(point.x, point.y));
  PostMessageA(window, WM_LBUTTONUP, 0, MAKELPARAM(point.x, point.y));
}

// Presses a button and returns once the dialog has done what it asks (the
// click is sent, not posted).
inline void PressButton(HWND dialog, int id) {
  SendMessageA(GetDlgItem(dialog, id), BM_CLICK, 0, 0);
}

// Clicks tab `tab` and waits until its page shows `label`.
inline bool SelectTab(HWND dialog, int tab, const std::string& label) {
  HWND tabs = GetDlgItem(dialog, IDC_DETAILED_TABS);
  const RECT r = ControlItemRect(tabs, TCM_GETITEMRECT, tab);
  ClickAt(tabs, {(r.left + r.right) / 2, (r.top + r.bottom) / 2});
  return WaitFor([&] { return PageLabel(dialog) == label; });
}

inline std::vector<std::string> TabTexts(HWND dialog) {
  HWND tabs = GetDlgItem(dialog, IDC_DETAILED_TABS);
  std::vector<std::string> texts;
  const int count = static_cast<int>(SendMessageA(tabs, TCM_GETITEMCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    char text[64] = {};
    TCITEMA item{};
    item.mask = TCIF_TEXT;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    SendMessageA(tabs, TCM_GETITEMA, i, reinterpret_cast<LPARAM>(&item));
    texts.push_back(text);
  }
  return texts;
}

inline std::vector<std::string> ColumnCaptions(HWND list) {
  HWND header = reinterpret_cast<HWND>(SendMessageA(list, LVM_GETHEADER, 0, 0));
  std::vector<std::string> captions;
  const int count = static_cast<int>(SendMessageA(header, HDM_GETITEMCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    char text[64] = {};
    HDITEMA item{};
    item.mask = HDI_TEXT;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    SendMessageA(header, HDM_GETITEMA, i, reinterpret_cast<LPARAM>(&item));
    captions.push_back(text);
  }
  return captions;
}

// The rows of a list as the dialog lists them: the visible rows' texts,
// padded to `columns` cells.
inline std::vector<std::vector<std::string>> ExpectedCells(const TListViewItems& items,
                                                           std::size_t columns) {
  std::vector<std::vector<std::string>> cells;
  for (std::size_t index : items.VisibleRows()) {
    std::vector<std::string> row = items.Row(index).Texts;
    row.resize(columns);
    cells.push_back(row);
  }
  return cells;
}

inline RECT ItemRect(HWND list, int item) {
  return ControlItemRect(list, LVM_GETITEMRECT, item, LVIR_BOUNDS);
}

inline int ItemCount(HWND list) {
  return static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
}

inline int SelectedItem(HWND list) {
  return static_cast<int>(SendMessageA(list, LVM_GETNEXTITEM, -1, LVNI_SELECTED));
}
