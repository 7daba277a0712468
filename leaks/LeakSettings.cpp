/*
 * Reads the leak flags that a module carries in its ELDATA resource, and checks whether the module
 * imports the shared C++ runtime. ReadLeakSettings gets the module's header through ModuleHeader.
 * When that header asks for the main options, it reads the main executable's header instead, and
 * it takes the flags from whichever header it ends with. SharedRuntimeMessage builds the text
 * shown when detection is refused for a module that uses the shared runtime.
 */
#include "leaks/LeakSettings.h"

#include <optional>
#include <span>
#include <cstring>

#include "options/ECoreEldata.h"

namespace {

// Headers of an older format carry no leak flags. A header of version 5999, for example, gives
// nullopt, so the settings keep Flags 0 and detection stays off.
constexpr int kFirstVersionWithLeakFlags = 6000;

// The header of the module's ELDATA resource, when it has one of this
// engine's magic values and a format that carries the leak flags.
std::optional<TEldataHeaderInfo> ModuleHeader(HMODULE module) {
  HRSRC resource =
      FindResourceA(module, kEldataResourceName, MAKEINTRESOURCEA(kEldataResourceType));
  if (!resource) return std::nullopt;
  HGLOBAL loaded = LoadResource(module, resource);
  // LockResource is asked only after LoadResource succeeded, and a null at either step means the
  // module has no header.
  const void* bytes = loaded ? LockResource(loaded) : nullptr;
  if (!bytes) return std::nullopt;
  const std::span<const std::uint8_t> block(static_cast<const std::uint8_t*>(bytes),
                                            SizeofResource(module, resource));
  std::optional<TEldataHeaderInfo> header = PeekEldataHeader(block);
  if (!header || header->FormatVersion < kFirstVersionWithLeakFlags) return std::nullopt;
  return header;
}

// Whether the module imports the shared C++ runtime DLL ("libstdc++-6.dll"):
// its heap and classes are then not the module's own.
bool ImportsSharedCppRuntime(HMODULE module) {
  // The module handle is its load address, so the NT headers and the import descriptors are
  // reached by adding their relative addresses to it, read with the 32-bit header layout.
  const auto* base = reinterpret_cast<const std::uint8_t*>(module);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& imports =
      nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (!imports.VirtualAddress) return false;
  // The import descriptor table ends at the first entry whose Name is zero.
  for (const auto* entry =
           reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
       entry->Name; ++entry) {
    const char* name = reinterpret_cast<const char*>(base + entry->Name);
    // Only the first nine characters are compared, case-insensitively, so any imported DLL whose
    // name starts with libstdc++ counts.
    if (_strnicmp(name, "libstdc++", 9) == 0) return true;
  }
  return false;
}

}  // namespace

TLeakSettings ReadLeakSettings(HMODULE module) {
  TLeakSettings settings;
  std::optional<TEldataHeaderInfo> header = ModuleHeader(module);
  if (!header) return settings;
  const HMODULE main = GetModuleHandleA(nullptr);
  // A module that is itself the main executable already holds the main options, so its header is
  // not read twice. A main module without a valid header leaves the defaults.
  if (header->HeaderUseMainOptions && main != module) {
    header = ModuleHeader(main);
    if (!header) return settings;
  }
  settings.Flags = header->HeaderLeakFlags;
  settings.SharedRuntime = ImportsSharedCppRuntime(module);
  return settings;
}

std::string SharedRuntimeMessage(HMODULE module) {
  char path[MAX_PATH + 1] = {};
  GetModuleFileNameA(module, path, MAX_PATH);
  std::string name = path;
  const std::size_t slash = name.find_last_of("\\/");
  // Only the file name is kept: the text after the last backslash or slash.
  if (slash != std::string::npos) name.erase(0, slash + 1);
  return "The \"Memory Leaks Catches\" is disabled in the \"" + name +
         "\" module, because compiled with RunTime-Packages.";
}
