/*
 * Resolves a routine by SymbolID or export name and hands it to HookProcedure with a name for its
 * errors.
 */
#include "hook/EHookSymbol.h"

#include <windows.h>

#include <string>

#include "core/ECoreModules.h"
#include "hook/EHookCode.h"

void* HookSymbol(std::uint8_t symbolId, void* replacement, TSymbolFinder findSymbol) {
  void* routine = findSymbol ? findSymbol(symbolId) : nullptr;
  if (!routine) return nullptr;
  // SymbolID 12 gives the name "SymbolID = 12".
  return HookProcedure(routine, replacement, "SymbolID = " + std::to_string(symbolId));
}

void* HookSymbol(std::uint8_t symbolId, void* replacement) {
  return HookSymbol(symbolId, replacement, &FindSymbol);
}

void* HookExport(void* address, const char* packageFileName, const char* exportName,
                 void* replacement) {
  const bool named = packageFileName && *packageFileName && exportName && *exportName;
  // An explicit address wins; names are looked up only when it is null, and only in an already
  // loaded module.
  if (!address && named) {
    if (HMODULE package = GetModuleHandleA(packageFileName)) {
      address = reinterpret_cast<void*>(GetProcAddress(package, exportName));
    }
  }
  // Without a replacement the resolved address, possibly null, comes back unhooked.
  if (!address || !replacement) return address;
  return HookProcedure(address, replacement, exportName ? exportName : "");
}
