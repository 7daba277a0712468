// The page of the selected tab: a child window of the detailed dialog made
// from its template (EL_TAB_GENERAL ... EL_TAB_CPU), holding the caption
// label (102) and the content control (103): the report's section as rich
// text, or the call stack, modules or processes list. Only the selected
// page exists; a list page writes its column widths back when it goes. On
// the dialog's thread.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "callstack/EStackRows.h"
#include "dialogs/EDialogFrame.h"
#include "dialogs/detailed/EDetailedLayout.h"
#include "dialogs/detailed/EListViewWindow.h"
#include "snapshot/ESnapshot.h"

class TDovaroModuleOptions;
class TDovaroStackList;

// What the detailed dialog shows of the exception being handled.
struct TDetailedContent {
  std::string GeneralText;    // the report's general sections, with those inserted after them
  std::string AssemblerText;  // its assembler section
  std::string CpuText;        // its CPU block
  const TDovaroStackList* Stack = nullptr;
  IStackThreadFacts* Threads = nullptr;
  const ISnapshotModules* Modules = nullptr;
  const ISnapshotProcesses* Processes = nullptr;
};

// What a page needs of its dialog.
struct TPageHost {
  const TDovaroModuleOptions* Options = nullptr;
  const TDetailedContent* Content = nullptr;
  const TDialogFonts* Fonts = nullptr;
  const TOwnLookPainter* OwnLook = nullptr;
  // The modules and processes, read once per dialog.
  std::function<const std::vector<TModuleRow>&()> ModuleRecords;
  std::function<const std::vector<TDovaroProcessInfo>&()> ProcessRecords;
  std::function<void()> Activity;    // the user did something on the page
  std::function<void(int)> Command;  // IDOK or IDCANCEL of the page, for the dialog
};

class TDetailedPageWindow {
 public:
  // Creates the page of `page` inside `tabs`' display area.
  TDetailedPageWindow(HWND dialog, HWND tabs, TDetailedPage page, const TPageHost& host);
  ~TDetailedPageWindow();
  TDetailedPageWindow(const TDetailedPageWindow&) = delete;
  TDetailedPageWindow& operator=(const TDetailedPageWindow&) = delete;

  HWND Window() const { return window_; }
  TDetailedPage Page() const { return page_; }
  // Fits the page to the tab control's display area again.
  void Place();
  void Show(bool visible);
  // A rich text page's caret back at the start of its text, scrolled there
  // (the dialog's first activation selects the text of its first control).
  void ToStart();

 private:
  static INT_PTR CALLBACK Procedure(HWND window, UINT message, WPARAM w, LPARAM l);
  INT_PTR Message(UINT message, WPARAM w, LPARAM l);
  void FillRichText(HWND content);
  void FillList(HWND content);
  void Notify(NMHDR& header);

  HWND dialog_;
  HWND tabs_;
  TDetailedPage page_;
  const TPageHost& host_;
  HWND window_ = nullptr;
  std::optional<TDetailedList> list_;
  std::unique_ptr<TListViewWindow> listWindow_;
};
