// What the detailed dialog's three lists show: their columns (captions from
// the customizable texts, alignment) and their rows: the call stack's
// thread blocks with their header rows, the modules and the processes.
// Pure over its inputs apart from the options' text expansion; allocates.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "callstack/EStackList.h"
#include "callstack/EStackRows.h"
#include "dialogs/detailed/EListViewItems.h"
#include "options/ECoreOptions.h"
#include "snapshot/ESnapshot.h"

enum class TDetailedList { CallStack, Modules, Processes };

struct TListColumn {
  std::string Caption;
  bool RightAligned = false;
};
// Call stack: "Address" ... "Line" (the last right-aligned); modules:
// "Handle" ... "Path" ("Version" and "Size" right-aligned); processes: "ID"
// ... "Path" (columns 3 to 6 right-aligned).
std::vector<TListColumn> ListColumns(TDetailedList list, const TDovaroModuleOptions& options);

// The call stack's rows: only the items RowVisible admits, and not those of
// the executable known only to their unit; each thread block opens with a
// header row (the dialog's form of ThreadHeaderText) and a blank row stands
// before every header but the first and a creator stack's, whose header is
// indented one level. A data row's icon: EL_PAS with a line, else by its
// module: the executable EL_VCL, a package EL_BPL, anything else EL_DLL.
TListViewItems CallStackRows(const TDovaroStackList& stack, const TDovaroModuleOptions& options,
                             IStackThreadFacts& threads);
// One row per module, the icon by the file's extension: ".BPL" or ".DPL"
// EL_BPL, ".EXE" EL_VCL, else EL_DLL.
TListViewItems ModuleRows(const std::vector<TModuleRow>& modules);
int ModuleIcon(std::string_view fileName);
// One row per process, without icon.
TListViewItems ProcessRows(const std::vector<TDovaroProcessInfo>& processes);
