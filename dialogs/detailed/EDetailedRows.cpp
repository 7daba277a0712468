/*
 * Builds what the detailed dialog's three lists show. Columns turns a run of consecutive text ids
 * into captions and marks the right-aligned indices. CallStackRows walks the stack once, drops the
 * items the two filters reject, opens each thread block with a header row (after a blank row where
 * needed) and adds one data row per admitted item with its icon and its location for the hand-off.
 * Module and process rows go through RecordRows, which pairs each record's texts with its icon;
 * every row goes in through TListViewItems::Add, so its visibility is settled as it arrives.
 */
#include "dialogs/detailed/EDetailedRows.h"

#include <cstring>

#include "core/ECoreModules.h"
#include "platform/runtime/PathText.h"

namespace {

constexpr int kModuleColumnCount = 7;
constexpr int kProcessColumnCount = 8;

// Captions come from `count` consecutive text ids starting at `first`; column i is right-aligned
// when i appears in `rightAligned`, so for modules {3, 4} marks the fourth and fifth columns, and
// an index not below `count` marks nothing.
std::vector<TListColumn> Columns(const TDovaroModuleOptions& options, TTextId first, int count,
                                 std::initializer_list<int> rightAligned) {
  std::vector<TListColumn> columns;
  for (int i = 0; i < count; ++i) {
    TListColumn column{options.Text(first + i), false};
    for (int right : rightAligned) column.RightAligned = column.RightAligned || right == i;
    columns.push_back(std::move(column));
  }
  return columns;
}

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

// The checks run in this order: a leak entry is Other even when its StackOrigin is 0, and only a
// non-creator item is split into Faulting or Running by its exception flag.
THeaderKind HeaderKindOf(const TCodeLocation& item) {
  if (item.IsLeakEntry) return THeaderKind::Other;
  if (item.StackOrigin == 0) return THeaderKind::Creator;
  return item.IsExceptionAddress ? THeaderKind::Faulting : THeaderKind::Running;
}

// An item without a module entry counts as mtUnknown, which StackIcon turns into riDll.
TModuleType ModuleTypeOf(const TCodeLocation& item) {
  return item.ModuleEntry ? item.ModuleEntry->ModuleType : mtUnknown;
}

int StackIcon(const TCodeLocation& item) {
  // A line-precise item gets riPas whatever its module.
  if (item.Precision == lpLine) return riPas;
  switch (ModuleTypeOf(item)) {
    case mtExecutable:
      return riVcl;
    case mtPackage:
      return riBpl;
    default:
      return riDll;
  }
}

TRowLocation LocationOf(const TCodeLocation& item) {
  TRowLocation location;
  location.Unit = item.SourceUnit.Str();
  location.Class = item.OwnerClass.Str();
  location.Procedure = item.RoutineName.Str();
  // The build stamp is copied only for a module whose engine data is loaded; otherwise both halves
  // stay 0, the message's value for unknown.
  if (item.ModuleEntry && item.ModuleEntry->EngineDataLoaded) {
    std::uint32_t halves[2] = {};
    static_assert(sizeof halves == sizeof item.ModuleEntry->BuildStamp);
    // The static_assert ties the copy to an 8-byte stamp; halves[0] takes its first four bytes in
    // memory, halves[1] the last four.
    std::memcpy(halves, &item.ModuleEntry->BuildStamp, sizeof halves);
    location.BuildLow = halves[0];
    location.BuildHigh = halves[1];
  }
  return location;
}

}  // namespace

std::vector<TListColumn> ListColumns(TDetailedList list, const TDovaroModuleOptions& options) {
  switch (list) {
    case TDetailedList::CallStack:
      return Columns(options, TTextId::StackColumns, kStackColumnCount, {kStackColumnCount - 1});
    case TDetailedList::Modules:
      return Columns(options, TTextId::ModuleColumns, kModuleColumnCount, {3, 4});
    case TDetailedList::Processes:
      return Columns(options, TTextId::ProcessColumns, kProcessColumnCount, {3, 4, 5, 6});
  }
  return {};
}

TListViewItems CallStackRows(const TDovaroStackList& stack, const TDovaroModuleOptions& options,
                             IStackThreadFacts& threads) {
  TListViewItems rows;
  // The last admitted item, so StartsThreadBlock compares with the row shown before, not with
  // items the two filters skipped.
  const TCodeLocation* previous = nullptr;
  bool firstHeader = true;
  for (std::size_t i = 0; i < stack.Count(); ++i) {
    const TCodeLocation& item = stack[i];
    if (!RowVisible(item, options)) continue;
    if (ModuleTypeOf(item) == mtExecutable && item.Precision == lpUnit) continue;
    if (StartsThreadBlock(item, previous)) {
      const THeaderKind kind = HeaderKindOf(item);
      // A creator header gets no blank row in front, so it stays inside the previous block:
      // TListViewItems ends a block only at an empty row, and folding the header before it hides
      // the creator header too.
      if (!firstHeader && kind != THeaderKind::Creator) {
        TListViewRow blank;
        blank.Empty = true;
        rows.Add(std::move(blank));
      }
      firstHeader = false;
      TListViewRow header;
      header.Header = true;
      header.Kind = kind;
      header.Level = kind == THeaderKind::Creator ? 1 : 0;
      header.Texts = {ThreadHeaderText(item, false, options, threads)};
      rows.Add(std::move(header));
    }
    const TStackRowTexts texts = StackRowTexts(item);
    TListViewRow row;
    row.Texts = {texts.Address, texts.Module, texts.Unit, texts.Class, texts.Procedure, texts.Line};
    row.Icon = StackIcon(item);
    row.Location = LocationOf(item);
    rows.Add(std::move(row));
    previous = &item;
  }
  return rows;
}

int ModuleIcon(std::string_view fileName) {
  // The upper-cased extension is compared with dotted forms, so "rtl.bpl" and "RTL.BPL" both give
  // riBpl.
  const std::string extension = Upper(ExtractFileExt(fileName));
  if (extension == ".BPL" || extension == ".DPL") return riBpl;
  if (extension == ".EXE") return riVcl;
  return riDll;
}

namespace {

// One row per record: its texts, and its icon.
template <class TRecord, class TTexts, class TIcon>
TListViewItems RecordRows(const std::vector<TRecord>& records, TTexts texts, TIcon icon) {
  TListViewItems rows;
  for (const TRecord& record : records) {
    // `texts` may return any range of strings; its cells become the row's columns in order.
    const auto cells = texts(record);
    TListViewRow row;
    row.Texts.assign(cells.begin(), cells.end());
    row.Icon = icon(record);
    rows.Add(std::move(row));
  }
  return rows;
}

}  // namespace

TListViewItems ModuleRows(const std::vector<TModuleRow>& modules) {
  return RecordRows(modules, &ModuleRowTexts,
                    [](const TModuleRow& module) { return ModuleIcon(module.FileName); });
}

TListViewItems ProcessRows(const std::vector<TDovaroProcessInfo>& processes) {
  return RecordRows(processes, &ProcessRowTexts, [](const TDovaroProcessInfo&) { return riNone; });
}
