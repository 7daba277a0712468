/*
 * Turns stack items into what the report and the dialog show: row visibility under the stack
 * flags, a row's column texts, where a thread block begins and the header that opens it. Labels
 * come from the options' customizable texts, and printf-style pieces go through Format, which
 * sizes its string exactly.
 */
#include "callstack/EStackRows.h"

#include <cstdio>

#include "core/ECoreModules.h"
#include "options/ECoreOptionFlags.h"
#include "platform/runtime/PathText.h"

namespace {

std::string Format(const char* format, auto... values) {
  // The first call only measures; a negative result gives an empty string.
  const int length = std::snprintf(nullptr, 0, format, values...);
  std::string text(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
  // The size + 1 lets snprintf put its terminator in the string's own terminating slot, so the
  // text keeps exactly length characters.
  std::snprintf(text.data(), text.size() + 1, format, values...);
  return text;
}

std::string LeakHeader(const TCodeLocation& item, bool forReport, const TDovaroModuleOptions& o) {
  std::string typeName = item.LeakTypeName.Str();
  // The raw type name "Data" becomes the localized leak data text; other names stay as they are.
  if (typeName == "Data") typeName = o.Text(TTextId::LeakData);
  return std::string(forReport ? "+" : "") +
         Format("%s: %s=%s; %s=%d; %s=%d", o.Text(TTextId::MemoryLeak).c_str(),
                o.Text(TTextId::LeakTypeLabel).c_str(), typeName.c_str(),
                o.Text(TTextId::LeakTotalSizeLabel).c_str(), static_cast<int>(item.LeakTotalSize),
                o.Text(TTextId::LeakCountLabel).c_str(), static_cast<int>(item.LeakCount));
}

}  // namespace

bool RowVisible(const TCodeLocation& item, const TDovaroModuleOptions& options) {
  switch (item.Precision) {
    case lpLine:
      return true;
    case lpRoutine:
      return (options.StackFlags() & StackShowRoutineOnly) != 0;
    case lpUnit:
      return (options.StackFlags() & StackShowUnitOnly) != 0;
    default:
      return false;
  }
}

TStackRowTexts StackRowTexts(const TCodeLocation& item) {
  TStackRowTexts row;
  row.Address = Format("%08X", static_cast<unsigned>(item.CodeAddress));
  // Hidden items (lpNone) show no module name, even with an entry.
  if (item.Precision != lpNone && item.ModuleEntry) {
    row.Module = ExtractFileName(item.ModuleEntry->FileName);
  }
  row.Unit = item.SourceUnit.Str();
  row.Class = item.OwnerClass.Str();
  row.Procedure = item.RoutineName.Str();
  if (item.SourceLine != 0) {
    row.Line = Format("%d[%d]", static_cast<int>(item.SourceLine),
                      static_cast<int>(item.RoutineLineOffset));
  }
  return row;
}

bool StartsThreadBlock(const TCodeLocation& item, const TCodeLocation* previous) {
  // An exception address opens a block of its own even within the same thread and stack.
  return !previous || item.OwnerThread != previous->OwnerThread ||
         item.StackOrigin != previous->StackOrigin || item.IsExceptionAddress != 0;
}

std::string ThreadHeaderText(const TCodeLocation& item, bool forReport,
                             const TDovaroModuleOptions& options, IStackThreadFacts& facts) {
  if (item.IsLeakEntry) return LeakHeader(item, forReport, options);
  std::string text;
  // Items from a creator's saved stack (StackOrigin 0) take the calling-thread caption, even when
  // they are exception addresses.
  if (item.StackOrigin == 0) {
    text = options.Text(TTextId::CallingThread);
  } else if (item.IsExceptionAddress) {
    text = (forReport ? "*" : "") + options.Text(TTextId::ExceptionThread);
  } else {
    text = options.Text(TTextId::RunningThread);
  }
  text += ": ";
  const auto id = static_cast<std::int32_t>(item.OwnerThread);
  const std::optional<int> priority = facts.Priority(item.OwnerThread);
  const std::string priorityText = priority ? std::to_string(*priority) : "??";
  text += Format("%s=%d; %s=%s", options.Text(TTextId::ThreadIdLabel).c_str(), id < 0 ? 0 : id,
                 options.Text(TTextId::ThreadPriorityLabel).c_str(), priorityText.c_str());
  const std::string className = facts.ClassName(item.OwnerThread);
  // The dialog leaves out an empty class name; the report always shows the field.
  if (forReport || !className.empty()) {
    text += Format("; %s=%s", options.Text(TTextId::ThreadClassLabel).c_str(), className.c_str());
  }
  if (facts.IsMainThread(item.OwnerThread)) text += "; [" + options.Text(TTextId::MainThread) + "]";
  return text;
}
