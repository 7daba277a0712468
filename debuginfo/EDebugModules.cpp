/*
 * Links addresses in the live process to module records, and presents a record's debug data as a
 * TModuleDebugView. FindModuleInfo asks Windows which module holds an address and looks its handle
 * up in the module list. ModuleEntryByHandle can also create or complete entries.
 * ProcedureLengthOfExport measures an export's code in live memory, for the exports list's lazy
 * sizes.
 */
#include "debuginfo/EDebugModules.h"

#include <windows.h>

#include "core/ECoreModules.h"
#include "platform/memory/LiveMemory.h"
#include "x86/EHookProcedureLength.h"

namespace {
// No limit in practice: a routine ends at its first return.
constexpr std::size_t kExportLengthLimit = 2147483647;
}  // namespace

std::uint32_t ProcedureLengthOfExport(std::uintptr_t address) {
  // The measured length is cut to 32 bits to match TDovaroFunctionInfo sizes.
  return static_cast<std::uint32_t>(
      MeasureProcedureLength(LiveMemory(), static_cast<TAddress>(address), kExportLengthLimit));
}

std::uintptr_t ModuleHandleOfAddress(std::uintptr_t address) {
  HMODULE module = nullptr;
  // With UNCHANGED_REFCOUNT the lookup does not keep the module loaded; an address in no module
  // gives 0.
  if (!GetModuleHandleExA(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          reinterpret_cast<LPCSTR>(address), &module)) {
    return 0;
  }
  return reinterpret_cast<std::uintptr_t>(module);
}

TModuleDebugView ModuleDebugView(TDovaroModuleInfo& module) {
  TModuleDebugView view;
  view.Entry = &module;
  view.Known = true;
  // The block fields are set only when the module has debug info; the pointers below are copied
  // either way and stay owned by the module record.
  if (module.DebugInfo) {
    view.Block.Block = *module.DebugInfo;
    view.Block.Version = module.FormatVersion;
    view.Block.Password = module.DebugPassword;
    view.Block.PasswordValid = module.PasswordValid;
    view.Block.Handle = reinterpret_cast<std::uintptr_t>(module.Handle);
  }
  view.BlockIndex = module.DebugIndex.get();
  view.OtherSource = module.OtherDebugSource.get();
  view.Functions = module.Functions.get();
  return view;
}

TDovaroModuleInfo* FindModuleInfo(std::uintptr_t address) {
  const std::uintptr_t handle = ModuleHandleOfAddress(address);
  if (handle == 0) return nullptr;
  return ModulesList().Find(reinterpret_cast<TModuleHandle>(handle));
}

TDovaroModuleInfo* ModuleEntryByHandle(std::uintptr_t handle) {
  if (handle == 0) return nullptr;
  const auto module = reinterpret_cast<TModuleHandle>(handle);
  try {
    // An entry made while the modules were enumerated is completed on its
    // first use afterwards.
    TDovaroModuleInfo* listed = ModulesList().Find(module);
    // An unknown-type entry is rebuilt from its file name only once enumeration is over; a handle
    // not yet listed is registered with an empty name.
    if (listed && listed->ModuleType == mtUnknown && !ModulesList().Enumerating())
      return &ModulesList().Replace(LoadModuleRecord(module, listed->FileName, true));
    return listed ? listed : &RegisterModule(module, std::string(), true);
  } catch (...) {
    return nullptr;  // an entry that cannot be made is no entry
  }
}
