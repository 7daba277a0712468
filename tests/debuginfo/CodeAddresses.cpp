/*
 * Collects, as sorted unique relative addresses, each named routine start that lies in an
 * executable section, plus the address after each call decoded between that start and the next
 * start or the section's end. A std::set does the sorting and removes duplicates.
 */
#include "tests/debuginfo/CodeAddresses.h"

#include <algorithm>
#include <set>

#include "x86/EHookInstructionLength.h"

namespace {

// The section must be executable and hold rva, with its end exclusive; null means no code section
// holds it.
const TPeFileSection* CodeSectionHolding(const TPeFileView& file, std::uint32_t rva) {
  for (const TPeFileSection& section : file.Sections) {
    if ((section.Characteristics & kSectionExecute) && rva >= section.Rva &&
        rva < section.Rva + section.Bytes.size())
      return &section;
  }
  return nullptr;
}

// Only fully decoded one-byte-map instructions count: opcode E8, or FF with reg field 2 or 3,
// which are the x86 call forms.
bool IsCall(const TInstruction& instruction) {
  return instruction.Status == TDecodeStatus::kDecoded && instruction.Map == TOpcodeMap::kOneByte &&
         (instruction.Opcode == 0xE8 ||
          (instruction.Opcode == 0xFF && (instruction.Reg == 2 || instruction.Reg == 3)));
}

}  // namespace

std::vector<std::uint32_t> StartsAndReturnAddresses(const TPeFileView& file,
                                                    const TDwarfModuleIndex& index) {
  std::set<std::uint32_t> addresses;
  const std::vector<std::uint32_t> starts = index.RoutineStarts();
  for (std::size_t i = 0; i < starts.size(); ++i) {
    const TPeFileSection* section = CodeSectionHolding(file, starts[i]);
    TDwarfAnswer named;
    // Starts outside code, or with no routine name in the index, add nothing and are not walked.
    if (!section || !index.Find(starts[i], named) || named.Routine.empty()) continue;
    addresses.insert(starts[i]);
    // The last start has no successor, so 0xFFFFFFFF stands aside and the section's end bounds the
    // walk.
    const std::uint32_t end =
        std::min<std::uint32_t>(i + 1 < starts.size() ? starts[i + 1] : 0xFFFFFFFF,
                                section->Rva + static_cast<std::uint32_t>(section->Bytes.size()));
    for (std::uint32_t at = starts[i]; at < end;) {
      const TInstruction instruction =
          DecodeInstruction(section->Bytes.data() + (at - section->Rva), end - at);
      const std::size_t step = WalkStep(instruction);
      // A zero step ends this routine's walk rather than looping forever.
      if (step == 0) break;
      at += static_cast<std::uint32_t>(step);
      // A call ending exactly at end adds nothing here, since that address is the next start.
      if (IsCall(instruction) && at < end) addresses.insert(at);
    }
  }
  return {addresses.begin(), addresses.end()};
}
