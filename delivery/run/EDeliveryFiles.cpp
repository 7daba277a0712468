/*
 * Works out the names that delivery files are sent under, and keeps a failed delivery's package
 * beside the log. ShownDeliveryName reads the send flags and fetches the computer name or the time
 * stamp only when its flag is set. KeepPackage moves the package into the log's folder under a
 * free name, then lists that folder's zip files and prunes the kept packages.
 */
#include "delivery/run/EDeliveryFiles.h"

#include <windows.h>

#include <vector>

#include "delivery/run/EDeliveryTexts.h"
#include "options/ECoreOptionFlags.h"
#include "options/ECoreOptions.h"
#include "attachments/EAttachmentFiles.h"
#include "attachments/EAttachmentNames.h"

namespace {

// The folder keeps its trailing separator so names can be appended to it: "C:\logs\app.log" gives
// "C:\logs\". A bare file name gives an empty folder, and KeepPackage then keeps nothing.
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Returns only the names (no folder) of plain files matching "*.zip". The list is empty when
// nothing matches or the search fails.
std::vector<std::string> ZipFilesIn(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA found{};
  HANDLE search = FindFirstFileA((folder + "*.zip").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(found.cFileName);
  } while (FindNextFileA(search, &found));
  FindClose(search);
  return names;
}

}  // namespace

std::string ShownDeliveryName(const TDovaroModuleOptions& options, const std::string& path,
                              double exceptionTime) {
  const std::uint16_t flags = options.SendFlags();
  const bool withComputer = flags & FileNameWithComputer;
  const bool withTimestamp = flags & FileNameWithTimestamp;
  return ShownAttachmentName(path, withComputer,
                             withComputer ? AttachmentComputerName() : std::string(), withTimestamp,
                             withTimestamp ? AttachmentTimestamp(exceptionTime) : std::string());
}

bool KeepPackage(const std::string& packageFile, const std::string& shownName,
                 const std::string& logFileName) {
  const std::string folder = FolderOf(logFileName);
  if (folder.empty() || !AttachmentFileExists(packageFile)) return false;
  // A candidate name is free only when no file or folder of that name exists in the log's folder.
  const std::string name = FreeKeptName(shownName, [&](const std::string& candidate) {
    return GetFileAttributesA((folder + candidate).c_str()) != INVALID_FILE_ATTRIBUTES;
  });
  // Without the replace flag: a name that came into use meanwhile is not
  // overwritten (the package then stays where it was and goes with it).
  if (!MoveFileExA(packageFile.c_str(), (folder + name).c_str(), MOVEFILE_COPY_ALLOWED)) {
    return false;
  }
  std::vector<std::string> kept;
  // Pruning runs only after a successful move, and only over names IsKeptPackageName accepts as
  // kept packages.
  for (const std::string& zip : ZipFilesIn(folder)) {
    if (IsKeptPackageName(zip, kZipPackageFileName)) kept.push_back(zip);
  }
  for (const std::string& old : PackagesToPrune(kept, kKeptPackages)) {
    DeleteFileA((folder + old).c_str());
  }
  return true;
}
