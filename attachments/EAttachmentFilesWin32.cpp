/*
 * Carries out the attachment files on Windows: the exception's folder under the system's temporary
 * folder, reading and deleting files there, and writing the log and XML copies. Prepare builds the
 * folder names from the process id and module handle and keeps the path until Remove deletes the
 * tree; the destructor also calls Remove. WriteXmlCopy prefers the log copy on disk over the text
 * in memory, so the XML follows what was written. Failures come back as false or an empty path,
 * and exceptions from building text are caught.
 */
#include <windows.h>

#include <vector>

#include "attachments/EAttachmentFiles.h"
#include "attachments/EAttachmentList.h"
#include "attachments/EAttachmentNames.h"
#include "attachments/EScreenshot.h"
#include "attachments/EXMLCopy.h"

namespace {

// Reads a whole file into `text`. Files of 0x40000000 bytes or more are refused, which also keeps
// the size inside a DWORD for the single ReadFile. The share modes let a file that another handle
// still has open for writing be read. A short read counts as failure, and `text` may then hold a
// resized, partly filled buffer.
bool ReadFileText(const std::string& path, std::string& text) {
  const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size{};
  bool ok = GetFileSizeEx(file, &size) && size.QuadPart < 0x40000000;
  if (ok) {
    text.resize(static_cast<std::size_t>(size.QuadPart));
    DWORD read = 0;
    ok = ReadFile(file, text.data(), static_cast<DWORD>(text.size()), &read, nullptr) &&
         read == text.size();
  }
  CloseHandle(file);
  return ok;
}

// `folder` must end with "\" because names are appended to it directly. Files and subfolders go
// first, then the folder itself. Failures are ignored: a file that stays only keeps its own folder
// from being removed.
void RemoveFolderTree(const std::string& folder) {
  WIN32_FIND_DATAA found;
  const HANDLE search = FindFirstFileA((folder + "*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::string name = found.cFileName;
      // The search also lists the folder itself and its parent, and recursing into them would
      // climb out of the tree.
      if (name == "." || name == "..") continue;
      const std::string path = folder + name;
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveFolderTree(path + "\\");
      } else {
        // Resetting the attributes lets a read-only file be deleted.
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(path.c_str());
      }
    } while (FindNextFileA(search, &found));
    FindClose(search);
  }
  RemoveDirectoryA(folder.c_str());
}

}  // namespace

std::string SystemTemporaryFolder() {
  char path[MAX_PATH + 1] = {};
  // GetTempPathA returns the length written, the size it needs when the buffer is too small, or 0
  // on failure. Only a length that fits is kept, and anything else gives an empty folder.
  const DWORD length = GetTempPathA(sizeof path, path);
  std::string folder(path, length > 0 && length < sizeof path ? length : 0);
  if (!folder.empty() && folder.back() != '\\') folder += '\\';
  return folder;
}

const std::string& TAttachmentFolder::Prepare(std::uint32_t processId,
                                              std::uintptr_t moduleHandle) {
  // Removing first means this object keeps at most one exception folder at a time.
  Remove();
  processId_ = processId;
  module_ = moduleHandle;
  const std::string process = ProcessAttachmentFolder(SystemTemporaryFolder(), processId_, module_);
  // The result is not checked because the folder may already exist. If it cannot be made, creating
  // the exception folder fails with another error and path_ stays empty.
  CreateDirectoryA(process.c_str(), nullptr);
  // A folder left by an earlier process of the same id is reused; an
  // exception's folder is always made fresh.
  for (int attempt = 0; attempt < 100; ++attempt) {
    // The counter carries over between calls, so each attempt gets a new number. A name left on
    // disk is skipped: with Exception1 and Exception2 present, the third attempt makes Exception3.
    // Any other error, or 100 taken names, leaves path_ empty.
    const std::string folder = ExceptionAttachmentFolder(process, ++exceptions_);
    if (CreateDirectoryA(folder.c_str(), nullptr)) {
      path_ = folder;
      break;
    }
    if (GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  return path_;
}

void TAttachmentFolder::Remove() {
  // Does nothing before a successful Prepare or after an earlier Remove, so the destructor's call
  // is harmless.
  if (path_.empty()) return;
  RemoveFolderTree(path_);
  path_.clear();
  // The process folder name is rebuilt from the stored id and handle, since only the exception's
  // path is kept.
  const std::string process = ProcessAttachmentFolder(SystemTemporaryFolder(), processId_, module_);
  RemoveDirectoryA(process.c_str());  // only when empty
}

bool AttachmentFileExists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool WriteLogCopy(const std::string& fileName, std::string_view textToSend) {
  // Any exception from building the text, such as std::bad_alloc, becomes false.
  try {
    const std::string text = LogCopyText(textToSend);
    return WriteWholeFile(fileName, text.data(), text.size());
  } catch (...) {
    return false;
  }
}

bool WriteXmlCopy(const std::string& xmlFileName, const std::string& logCopyFileName,
                  std::string_view textToSend, std::string_view password) {
  try {
    std::string log;
    // An empty name or an unreadable log copy falls back to rebuilding the same text with
    // LogCopyText.
    if (logCopyFileName.empty() || !ReadFileText(logCopyFileName, log))
      log = LogCopyText(textToSend);
    const std::string xml = XmlCopyOfLogText(log, password);
    return WriteWholeFile(xmlFileName, xml.data(), xml.size());
  } catch (...) {
    return false;
  }
}

std::string AttachmentComputerName() {
  // The 16-byte buffer holds at most 15 characters and the terminator. A longer name makes
  // GetComputerNameA fail, and the result is then empty. On success `length` counts the characters
  // without the terminator.
  char name[16] = {};
  DWORD length = sizeof name;
  if (!GetComputerNameA(name, &length)) return {};
  return std::string(name, length);
}
