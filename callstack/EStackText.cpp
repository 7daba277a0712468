// The compact stack text of the internal-error report.
#include <cstdio>

#include "callstack/EStackScan.h"

namespace {

constexpr const char* kStackTextIndent = "            ";  // under "Call Stack: "

// Each item makes one CRLF-ended line: the index as at least two hex digits, the code address and
// the module handle as eight hex digits each, then the module file name, a space and the detail.
std::string StackText(const TDovaroStackList& list) {
  std::string text;
  for (std::size_t i = 0; i < list.Count(); ++i) {
    const TCodeLocation& item = list[i];
    const TDovaroModuleInfo* module = item.ModuleEntry;
    std::string detail;
    // Items without a source line get no detail, so their line ends in a space.
    if (item.SourceLine != 0) {
      detail = "- " + item.SourceUnit.Str() + " - " + item.OwnerClass.Str() + " - " +
               item.RoutineName.Str() + " - " + std::to_string(item.SourceLine) + "[" +
               std::to_string(item.RoutineLineOffset) + "]";
    }
    char line[64];
    std::snprintf(
        line, sizeof line, "%02X $%8.8x - [%8.8x] ", static_cast<unsigned>(i),
        static_cast<unsigned>(item.CodeAddress),
        static_cast<unsigned>(module ? reinterpret_cast<std::uintptr_t>(module->Handle) : 0));
    // The first line stands after the caption, so only later lines get the indent.
    if (i > 0) text += kStackTextIndent;
    text += line + (module ? module->FileName : std::string()) + " " + detail + "\r\n";
  }
  return text;
}

std::string ScanText(TAddress stackLow, TAddress stackHigh, bool insideDevelopmentEnvironment,
                     bool resolve, const TMemoryReader& memory, IStackLocator& locator) {
  TStackScanRequest request;
  request.StackLow = stackLow;
  request.StackHigh = stackHigh;
  // Callees of direct calls are included; no first address is given and every precision passes.
  request.AddCallees = true;
  request.Resolve = resolve;
  request.InsideDevelopmentEnvironment = insideDevelopmentEnvironment;
  TDovaroStackList list;
  ScanStack(list, request, memory, locator);
  return StackText(list);
}

}  // namespace

std::string CallStackAsText(TAddress stackLow, TAddress stackHigh,
                            bool insideDevelopmentEnvironment, const TMemoryReader& memory,
                            IStackLocator& locator) {
  // A throw from the resolved scan falls through to a second scan that records modules only; a
  // throw there too gives an empty string.
  try {
    return ScanText(stackLow, stackHigh, insideDevelopmentEnvironment, true, memory, locator);
  } catch (...) {
    // A failure inside the lookups: the modules alone still tell something.
  }
  try {
    return ScanText(stackLow, stackHigh, insideDevelopmentEnvironment, false, memory, locator);
  } catch (...) {
    return {};
  }
}
