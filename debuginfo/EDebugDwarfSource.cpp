/*
 * Names code addresses of one loaded module from that module's own file. Open only checks the
 * loaded image's PE headers. Index reads the file and builds a TDwarfModuleIndex on the first
 * lookup, with an atomic state so that exactly one caller builds it. GetLocation turns an address
 * into a relative address, asks the index and fills the location info, making each routine's
 * procedure name once and keeping it by name slot.
 */
#include "debuginfo/EDebugDwarfSource.h"

#include "debuginfo/EDebugRoutineNames.h"
#include "platform/memory/PeLayout.h"

TELDebugInfoDwarf::TELDebugInfoDwarf(std::uintptr_t moduleHandle, const TModuleAccess& access)
    : TELDebugInfoSource(moduleHandle, access) {
  ready_ = Open();
}

// Ready only when the DOS and PE signatures match, the COFF header points to a symbol table, and
// the module's file name is known.
bool TELDebugInfoDwarf::Open() {
  const TMemoryReader& memory = Access().Memory();
  const auto handle = static_cast<TAddress>(ModuleHandle());
  std::uint16_t dosSignature = 0;
  const auto headersAt = memory.ReadU32(handle + kNewHeaderOffsetField);
  TPeHeaders32 headers{};
  if (!memory.ReadRecord(handle, dosSignature) || dosSignature != kDosSignature || !headersAt ||
      *headersAt == 0 || !memory.ReadRecord(handle + *headersAt, headers) ||
      headers.Signature != kPeSignature)
    return false;
  return headers.FileHeader.PointerToSymbolTable != 0 &&
         !Access().ModuleFileName(ModuleHandle()).empty();
}

const TDwarfModuleIndex* TELDebugInfoDwarf::Index() const {
  int expected = kNotBuilt;
  // Only the caller that moves the state from kNotBuilt to kBuilding builds. A caller that finds
  // kBuilding gets null instead of waiting.
  if (state_.compare_exchange_strong(expected, kBuilding, std::memory_order_acq_rel)) {
    int outcome = kFailed;
    try {
      const auto file =
          Access().ReadWholeFile(Access().ModuleFileName(ModuleHandle()), kDwarfFileLimit);
      if (file) index_ = TDwarfModuleIndex::Build(*file);
      if (index_) {
        // One slot per name slot, so every NameSlot that Find gives below NameSlots() has its own
        // kept text.
        procedureNames_ = std::make_unique<TOnceText[]>(index_->NameSlots());
        outcome = kBuilt;
      }
    } catch (...) {
      index_.reset();  // out of memory: the module has no names from here
    }
    // The release store publishes index_ and procedureNames_ to callers whose acquire load sees
    // kBuilt. kFailed is final, because no caller finds kNotBuilt again.
    state_.store(outcome, std::memory_order_release);
  }
  return state_.load(std::memory_order_acquire) == kBuilt ? index_.get() : nullptr;
}

bool TELDebugInfoDwarf::GetLocation(std::uintptr_t address, TELLocationInfo& info) const {
  // Find takes a 32-bit relative address, so an address below the module or more than 0xFFFFFFFF
  // past it is refused.
  if (!ready_ || address < ModuleHandle() || address - ModuleHandle() > 0xFFFFFFFF) return false;
  const TDwarfModuleIndex* index = Index();
  TDwarfAnswer answer;
  // A stripped program's symbols come without their source files: the
  // routine alone is still an answer.
  if (!index || !index->Find(static_cast<std::uint32_t>(address - ModuleHandle()), answer) ||
      (answer.File.empty() && answer.Routine.empty()))
    return false;
  info.Address = address;
  info.UnitName = answer.File;
  info.SourceName = answer.File;
  // The name is demangled and split only by the first caller for this slot. Later calls get the
  // kept text.
  if (!answer.Routine.empty() && answer.NameSlot < index->NameSlots()) {
    info.ProcedureName = procedureNames_[answer.NameSlot].Get(
        [&] { return ProcedureNameOf(SplitRoutineName(DemangledRoutineName(answer.Routine))); });
  }
  info.LineNumber = static_cast<std::int32_t>(answer.Line);
  if (answer.Line != 0 && answer.EntryLine != 0)
    info.LineOffset = LinesAfter(answer.Line, answer.EntryLine);
  info.DebugInfo = this;
  return true;
}
