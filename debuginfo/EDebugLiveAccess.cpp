// The Win32 edge of the debug sources: the process's modules, their files
// and their memory.
#include <windows.h>

#include "debuginfo/EDebug.h"
#include "debuginfo/EDebugSource.h"
#include "platform/memory/LiveMemory.h"

namespace {

// Answers TModuleAccess queries for the current process through Win32 calls: module file names,
// whole files from disk, and the live memory reader.
class TLiveModuleAccess final : public TModuleAccess {
 public:
  std::string ModuleFileName(std::uintptr_t handle) const override {
    char name[MAX_PATH + 1] = {};
    // The returned length is what was copied; on failure it is 0 and the name is empty.
    const DWORD length = GetModuleFileNameA(reinterpret_cast<HMODULE>(handle), name, MAX_PATH);
    return std::string(name, length);
  }

  std::optional<std::vector<std::uint8_t>> ReadWholeFile(const std::string& path,
                                                         std::size_t limit) const override {
    // Sharing write access lets a file be read while another process holds it open for writing.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    std::optional<std::vector<std::uint8_t>> bytes;
    LARGE_INTEGER size{};
    // A file whose size cannot be taken, or is above the limit, yields none.
    if (GetFileSizeEx(file, &size) && static_cast<std::uint64_t>(size.QuadPart) <= limit) {
      std::vector<std::uint8_t> content(static_cast<std::size_t>(size.QuadPart));
      DWORD read = 0;
      // An empty file is accepted without reading; otherwise the whole content must arrive in a
      // single ReadFile call.
      if (content.empty() ||
          (ReadFile(file, content.data(), static_cast<DWORD>(content.size()), &read, nullptr) &&
           read == content.size())) {
        bytes = std::move(content);
      }
    }
    CloseHandle(file);
    return bytes;
  }

  const TMemoryReader& Memory() const override { return LiveMemory(); }
};

}  // namespace

const TModuleAccess& LiveModuleAccess() {
  // One instance is built on first call and shared by every later caller.
  static const TLiveModuleAccess access;
  return access;
}

std::unique_ptr<TELDebugInfoSource> CreateOtherDebugSource(std::uintptr_t moduleHandle) {
  // Binds the general factory to the live process's access.
  return CreateOtherDebugSource(moduleHandle, LiveModuleAccess());
}
