// A module file as the DWARF source reads it: the PE headers and sections,
// the COFF symbols, the line programs and the units of .debug_info, indexed
// and looked up at every routine start (at most 256) and at addresses the
// input suggests; the names found are demangled and split.
#include "debuginfo/EDebugDwarfIndex.h"
#include "debuginfo/EDebugRoutineNames.h"
#include "tests/fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const FuzzInput input(data, size);
  TDwarfIndexLimits limits;
  limits.Rows = 1u << 16;  // small caps, so that the limits are reached too
  limits.Scan.Routines = 1u << 12;
  limits.Scan.RoutineRanges = 1u << 13;
  const auto index = TDwarfModuleIndex::Build(input.bytes, limits);
  if (!index) return 0;
  TDwarfAnswer answer;
  const std::vector<std::uint32_t> starts = index->RoutineStarts();
  for (std::size_t i = 0; i < starts.size() && i < 256; ++i) {
    if (index->Find(starts[i], answer)) SplitRoutineName(DemangledRoutineName(answer.Routine));
  }
  for (std::size_t i = 0; i < 4; ++i) index->Find(input.WordFromEnd(i) & 0xFFFFFF, answer);
  return 0;
}
