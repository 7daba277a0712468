/*
 * Rewrites import address slots: PatchImportSlots walks a module's import directory and stores a
 * new routine in each slot of the named export module that holds the old one. HookImport resolves
 * the old routine, patches each named loaded module and records each success in the active
 * TImportPatchList, whose UndoAll replays the records last first with old and new swapped.
 */
#include "hook/EHookImport.h"

#include <cstdint>
#include <cstring>

#include "core/ECoreMemory.h"
#include "hook/EHookCodeWriter.h"
#include "hook/EHookErrors.h"
#include "hook/EHookPlatform.h"
#include "hook/EHookUnit.h"
#include "platform/memory/ImageReader.h"

namespace {

constexpr std::uint8_t kPushOpcode = 0x68;
constexpr std::uint8_t kJumpOpcode = 0xE9;

// Compares under the invariant locale with explicit lengths, so "KERNEL32.DLL" and "kernel32.dll"
// match.
bool SameNameIgnoringCase(const std::string& a, const std::string& b) {
  return CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, a.data(), static_cast<int>(a.size()),
                        b.data(), static_cast<int>(b.size())) == CSTR_EQUAL;
}

// On the 9x platform import slots of system DLLs may hold a per-module stub
// "push <routine id>; jmp <common>" instead of the routine itself.
bool SameWin9xStub(TAddress slotValue, TAddress routine) {
  // Each stub is read as six bytes: push opcode, four-byte routine id, jump opcode; two stubs
  // match when their ids are equal.
  std::uint8_t a[6], b[6];
  if (!LiveMemory().ReadRecord(slotValue, a) || !LiveMemory().ReadRecord(routine, b)) return false;
  return a[0] == kPushOpcode && a[5] == kJumpOpcode && b[0] == kPushOpcode && b[5] == kJumpOpcode &&
         std::memcmp(a + 1, b + 1, 4) == 0;
}

struct TSlotPatch {
  HMODULE module;
  // A reference, so a TSlotPatch must not outlive its string; both callers build it as a
  // temporary.
  const std::string& exportModule;
  void* from;
  void* to;
};

// Rewrites the slots of `patch.module` that import `patch.from` from the
// export module. Returns the number of slots written, or -1 when the image
// or its import directory cannot be read.
int PatchImportSlots(const TSlotPatch& patch) {
  const TImageReader image(LiveMemory(), AddressOf(patch.module));
  if (!image.Layout()) return -1;
  const std::vector<TImageImport> imports = image.Imports();
  if (imports.empty()) return -1;
  const bool win9x = IsWin9xPlatform();
  const TAddress from = AddressOf(patch.from);
  int written = 0;
  for (const TImageImport& imported : imports) {
    if (!SameNameIgnoringCase(imported.ModuleName, patch.exportModule)) continue;
    // Slots are 4-byte values read in turn until a zero slot ends the table or a read fails.
    TAddress slot = imported.FirstSlot;
    for (auto value = image.Memory().ReadU32(slot); value && *value;
         value = image.Memory().ReadU32(slot += 4)) {
      if (*value == from || (win9x && SameWin9xStub(*value, from))) {
        if (WriteSlot(reinterpret_cast<void*>(slot), patch.to)) ++written;
      }
    }
  }
  // Zero means the directory was read but nothing matched; HookImport then records nothing for
  // this module.
  return written;
}

}  // namespace

TImportPatchList::~TImportPatchList() {
  UndoAll();
}

void TImportPatchList::Add(TSaveDLLProc patch) {
  std::lock_guard guard(lock_);
  patches_.push_back(std::move(patch));
}

void TImportPatchList::UndoAll() noexcept {
  std::lock_guard guard(lock_);
  while (!patches_.empty()) {
    const TSaveDLLProc& patch = patches_.back();
    // A module's handle is its base address, so this holds only while an image is still mapped
    // there.
    if (ContainingModule(patch.HookedModule) == patch.HookedModule) {  // still loaded
      // From and to are swapped; the result is ignored, so an unreadable image is passed over
      // silently.
      PatchImportSlots(
          {patch.HookedModule, patch.ExportModule, patch.NewRoutine, patch.ReplacedRoutine});
    }
    patches_.pop_back();
  }
}

std::vector<TSaveDLLProc> TImportPatchList::Patches() const {
  std::lock_guard guard(lock_);
  return patches_;
}

bool HookImport(std::span<const std::string> moduleNames, const std::string& exportModule,
                bool silent, void*& replaced, void* newRoutine, const std::string& routineName) {
  const std::string procedureName = exportModule + "." + routineName;
  TImportPatchList* patches = ActiveImportPatches();
  if (!patches) throw EHookingError(procedureName);
  HMODULE exporter = GetModuleHandleA(exportModule.c_str());
  // With the export module not loaded, replaced is null; the slot loop stops at the first zero, so
  // no slot can match.
  replaced =
      exporter ? reinterpret_cast<void*>(GetProcAddress(exporter, routineName.c_str())) : nullptr;
  bool patchedAny = false;
  for (const std::string& moduleName : moduleNames) {
    if (moduleName.empty()) continue;
    HMODULE module = GetModuleHandleA(moduleName.c_str());
    if (!module) continue;
    // Raises before this module is touched; modules patched earlier stay patched and recorded.
    CheckOutsideSharedArea(module);
    const int written = PatchImportSlots({module, exportModule, replaced, newRoutine});
    if (written < 0 && !silent) throw EHookingError(procedureName);
    if (written > 0) {
      patches->Add({module, exportModule, replaced, newRoutine});
      patchedAny = true;
    }
  }
  if (!patchedAny && !silent) throw EHookingError(procedureName);
  return patchedAny;
}

void UndoImportHooks() noexcept {
  if (TImportPatchList* patches = ActiveImportPatches()) patches->UndoAll();
}
