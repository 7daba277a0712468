// The stamps of the collected items the report keeps between faults, and
// why each is enough to tell that the kept value still holds.
#include <windows.h>

#include "report/ESysInfoWin32.h"

namespace {

// A file's path, last change, creation and size (a copy keeps its source's
// last change but is created anew); none when the file cannot be found (then
// nothing is kept).
std::optional<std::string> FileStampText(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
  const auto ticks = [](const FILETIME& time) {
    return std::to_string(static_cast<std::uint64_t>(time.dwHighDateTime) << 32 |
                          time.dwLowDateTime);
  };
  return path + '|' + ticks(data.ftLastWriteTime) + ':' + ticks(data.ftCreationTime) + ':' +
         std::to_string(data.nFileSizeLow);
}

}  // namespace

std::optional<std::string> ItemStamp(TSystemItem item) {
  switch (item) {
    // The program's name is fixed while it runs; its description and version
    // come from its file, which a new version replaces with another date.
    case siApplicationName:
      return FileStampText(HostExecutable());
    case siApplicationVersion:
      return FileStampText(SystemModuleFileName(nullptr));
    // The processor key is written when the system starts.
    case siProcessor:
      return std::string();
    // The English name of a language stays; the system's default language
    // changes only with a restart, but is read again all the same.
    case siOsLanguage:
      return std::to_string(GetSystemDefaultLangID());
    default:
      return std::nullopt;
  }
}
