/*
 * Resolves the PSAPI and Tool Help entry points at run time and caches them, along with the
 * platform version facts, in function-local statics. LookUpAll fills every pointer on the first
 * SnapshotSystemFunctions call. A missing library or export leaves that pointer null, and
 * ToolHelpSnapshot and the header's walker check for null before calling. IsNtPlatform and
 * SystemMajorVersion each query the system version only once.
 */
#include "snapshot/ESnapshotSystem.h"

namespace {

template <class Function>
void LookUp(HMODULE library, const char* name, Function& function) {
  // A null module gives a null pointer without calling GetProcAddress; the cast goes through void*
  // to turn the FARPROC into the typed pointer.
  function =
      library ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(library, name)))
              : nullptr;
}

TSnapshotSystemFunctions LookUpAll() {
  TSnapshotSystemFunctions f;
  // Newer systems keep PSAPI's functions in kernel32 as well; the library
  // forwards to them, so asking it serves every system.
  const HMODULE psapi = LoadLibraryA("psapi.dll");
  LookUp(psapi, "EnumProcesses", f.EnumProcesses);
  LookUp(psapi, "EnumProcessModules", f.EnumProcessModules);
  LookUp(psapi, "GetModuleFileNameExA", f.GetModuleFileNameExA);
  LookUp(psapi, "GetProcessMemoryInfo", f.GetProcessMemoryInfo);
  // GetModuleHandleA adds no reference, so nothing here needs freeing; kernel32 is loaded in every
  // Win32 process.
  const HMODULE kernel = GetModuleHandleA("kernel32.dll");
  LookUp(kernel, "CreateToolhelp32Snapshot", f.CreateToolhelp32Snapshot);
  LookUp(kernel, "Process32First", f.Process32First);
  LookUp(kernel, "Process32Next", f.Process32Next);
  LookUp(kernel, "Module32First", f.Module32First);
  LookUp(kernel, "Module32Next", f.Module32Next);
  LookUp(kernel, "Thread32First", f.Thread32First);
  LookUp(kernel, "Thread32Next", f.Thread32Next);
  return f;
}

OSVERSIONINFOA SystemVersion() {
  OSVERSIONINFOA version{};
  version.dwOSVersionInfoSize = sizeof version;
  // If GetVersionExA fails the zeroed struct is returned, so dwPlatformId is 0, IsNtPlatform gives
  // false and the major version is 0.
  GetVersionExA(&version);
  return version;
}

}  // namespace

const TSnapshotSystemFunctions& SnapshotSystemFunctions() {
  // Initialized on first call, once, under the language's thread-safe rule for local statics.
  static const TSnapshotSystemFunctions functions = LookUpAll();
  return functions;
}

bool IsNtPlatform() {
  static const bool nt = SystemVersion().dwPlatformId == VER_PLATFORM_WIN32_NT;
  return nt;
}

DWORD SystemMajorVersion() {
  static const DWORD major = SystemVersion().dwMajorVersion;
  return major;
}

TOwnedHandle ToolHelpSnapshot(DWORD flags, DWORD processId) {
  const auto create = SnapshotSystemFunctions().CreateToolhelp32Snapshot;
  // Without the function the handle is INVALID_HANDLE_VALUE, which TOwnedHandle::Valid rejects and
  // its destructor never closes.
  return TOwnedHandle(create ? create(flags, processId) : INVALID_HANDLE_VALUE);
}
