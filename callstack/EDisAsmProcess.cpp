/*
 * Gathers the sources for an assembler listing of this process and passes them to the generic
 * builder. The sources are live memory, the hook engine's instruction-length decoder, and a lookup
 * that uses LocateAddress and AddressCaption. The lookup and the sources live on the caller's
 * stack and are used only during that one call.
 */
#include "callstack/EDisAsmProcess.h"

#include "debuginfo/EDebug.h"
#include "callstack/EStackLive.h"
#include "platform/memory/LiveMemory.h"
#include "x86/EHookInstructionLength.h"

namespace {

// The routine-level part of a lookup (precision routine, unit or line).
std::optional<TListingRoutine> RoutineOf(std::uint32_t address) {
  TCodeLocation location{};
  LocateAddress(address, 0, location, false, false);
  // Only precisions from lpRoutine to lpLine give a routine, so this check relies on those enum
  // values being in order. Negative line numbers and offsets become 0 because the fields are
  // unsigned.
  if (location.Precision < lpRoutine || location.Precision > lpLine) return std::nullopt;
  return TListingRoutine{
      location.SourceUnit.Str(), location.OwnerClass.Str(), location.RoutineName.Str(),
      static_cast<std::uint32_t>(location.SourceLine > 0 ? location.SourceLine : 0),
      static_cast<std::uint32_t>(location.RoutineLineOffset > 0 ? location.RoutineLineOffset : 0)};
}

}  // namespace

std::uint32_t EngineInstructionLength(std::span<const std::uint8_t> code) {
  // The decoder's size_t result is narrowed to 32 bits. A result of 0 still means there is no
  // instruction.
  return static_cast<std::uint32_t>(InstructionLength(code.data(), code.size()));
}

std::optional<TListingRoutine> TProcessListingLookup::RoutineAt(std::uint32_t address) {
  return RoutineOf(address);
}

std::optional<std::string> TProcessListingLookup::AddressCaption(std::uint32_t address) {
  return ::AddressCaption(address);
}

TAssemblerListing AssemblerListing(std::uint32_t address, std::string_view title) {
  // The sources point at these locals, so they are valid only until the inner AssemblerListing
  // returns.
  TProcessListingLookup lookup;
  TListingSources sources;
  sources.Memory = &LiveMemory();
  sources.InstructionLength = &EngineInstructionLength;
  sources.Lookup = &lookup;
  return AssemblerListing(address, sources, title);
}
