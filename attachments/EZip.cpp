/*
 * Writes a zip package through minizip. MakeZipPackage opens a TZipWriter, asks TZipEntryNames for
 * each file's entry name and adds the files one at a time. AddFile reads the whole file while
 * holding writers off, then passes the bytes and the file's DOS stamp to AddBytes. AddBytes opens
 * a deflated entry, encrypted when a password was given, writes it in pieces and closes it. Create
 * must come before any add. A file that fails to be read or written goes to the debugger output
 * and into LeftOut, and the package is still closed.
 */
#include "attachments/EZip.h"

#include <windows.h>
#include <minizip/zip.h>

#include <new>

#include "attachments/EAttachmentNames.h"
#include "codecs/EHash.h"

namespace {

// Bytes is emptied whenever Failure is set. DosDateTime stays 0 when the file's time cannot be
// read or converted.
struct TReadFile {
  std::vector<std::uint8_t> Bytes;
  std::uint32_t DosDateTime = 0;
  std::string Failure;  // empty when read whole
};

std::string SystemErrorText(DWORD code) {
  return "system error " + std::to_string(code);
}

TReadFile ReadWholeFileDenyingWrites(const std::string& path) {
  TReadFile result;
  // FILE_SHARE_READ alone makes the open fail while another handle can write, and it blocks new
  // writers until CloseHandle.
  const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    result.Failure = "cannot be opened (" + SystemErrorText(GetLastError()) + ")";
    return result;
  }
  LARGE_INTEGER size{};
  FILETIME written{}, local{};
  WORD date = 0, time = 0;
  if (!GetFileSizeEx(file, &size)) {
    result.Failure = "size unknown (" + SystemErrorText(GetLastError()) + ")";
  } else if (size.QuadPart > 0x7FFFFFFF) {
    result.Failure = "too large";
  } else {
    try {
      result.Bytes.resize(static_cast<std::size_t>(size.QuadPart));
      DWORD read = 0;
      if (!ReadFile(file, result.Bytes.data(), static_cast<DWORD>(result.Bytes.size()), &read,
                    nullptr) ||
          read != result.Bytes.size()) {
        result.Failure = "not read whole (" + SystemErrorText(GetLastError()) + ")";
      }
    } catch (const std::bad_alloc&) {
      result.Failure = "too large for memory";
    }
    if (result.Failure.empty() && GetFileTime(file, nullptr, nullptr, &written) &&
        FileTimeToLocalFileTime(&written, &local) && FileTimeToDosDateTime(&local, &date, &time)) {
      // The DOS date goes in the high 16 bits and the time in the low 16, the layout AddBytes
      // takes apart again.
      result.DosDateTime = static_cast<std::uint32_t>(date) << 16 | time;
    }
  }
  CloseHandle(file);
  // Drops any partial read, so a failed result never carries bytes.
  if (!result.Failure.empty()) result.Bytes = {};
  return result;
}

void LeftOutLine(const std::string& path, const std::string& why) {
  const std::string line = "[ZIP] " + path + " left out of the package: " + why;
  OutputDebugStringA(line.c_str());
}

}  // namespace

bool TZipWriter::Create(const std::string& zipFileName, const std::string& password) {
  Destroy();
  // Clearing the read-only attribute lets DeleteFileA remove an old archive, so
  // APPEND_STATUS_CREATE starts from an empty file.
  SetFileAttributesA(zipFileName.c_str(), FILE_ATTRIBUTE_NORMAL);
  DeleteFileA(zipFileName.c_str());
  zip_ = zipOpen(zipFileName.c_str(), APPEND_STATUS_CREATE);
  password_ = password;
  return zip_ != nullptr;
}

bool TZipWriter::AddBytes(std::span<const std::uint8_t> bytes, const std::string& nameInZip,
                          std::uint32_t dosDateTime) {
  if (!zip_) return false;
  zip_fileinfo info{};
  info.dosDate = dosDateTime;
  // Unpacks the stamp into minizip's tm fields. The month is stored 1-based and seconds are
  // halved. For example, a time half of 0x6000 gives hour (0x6000>>11)=12, minute 0 and second 0.
  info.tmz_date.tm_year = 1980 + (dosDateTime >> 25);
  info.tmz_date.tm_mon = ((dosDateTime >> 21) & 15) - 1;
  info.tmz_date.tm_mday = (dosDateTime >> 16) & 31;
  info.tmz_date.tm_hour = (dosDateTime >> 11) & 31;
  info.tmz_date.tm_min = (dosDateTime >> 5) & 63;
  info.tmz_date.tm_sec = (dosDateTime & 31) * 2;
  const bool encrypted = !password_.empty();
  // Traditional encryption writes a header checked against the CRC before any data is written, so
  // the CRC is computed over the whole buffer first. Without a password, 0 is passed.
  const unsigned long crc = encrypted ? Crc32(bytes.data(), bytes.size()) : 0;
  // Level 9, raw deflate (negative window bits) and memLevel 8. A null password leaves the entry
  // unencrypted.
  if (zipOpenNewFileInZip3(zip_, nameInZip.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                           Z_DEFLATED, 9, 0, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY,
                           encrypted ? password_.c_str() : nullptr, crc) != ZIP_OK) {
    return false;
  }
  bool ok = true;
  for (std::size_t done = 0; ok && done < bytes.size();) {
    // Pieces of at most 1 MiB keep each length inside the unsigned cast. The loop stops at the
    // first failed write.
    const std::size_t piece = std::min<std::size_t>(bytes.size() - done, 1u << 20);
    ok = zipWriteInFileInZip(zip_, bytes.data() + done, static_cast<unsigned>(piece)) == ZIP_OK;
    done += piece;
  }
  // The entry is closed even after a failed write, so the archive is not left with an entry open.
  return zipCloseFileInZip(zip_) == ZIP_OK && ok;
}

bool TZipWriter::AddFile(const std::string& sourcePath, const std::string& nameInZip) {
  TReadFile file = ReadWholeFileDenyingWrites(sourcePath);
  if (!file.Failure.empty()) {
    LeftOutLine(sourcePath, file.Failure);
    return false;
  }
  if (!AddBytes(file.Bytes, nameInZip, file.DosDateTime)) {
    LeftOutLine(sourcePath, "the entry could not be written");
    return false;
  }
  return true;
}

void TZipWriter::Destroy() {
  // A null zip_ makes this a no-op, so the destructor after an explicit Destroy does nothing.
  if (!zip_) return;
  zipCloseFileInZip(zip_);
  zipClose(zip_, nullptr);
  zip_ = nullptr;
}

TZipPackageResult MakeZipPackage(const std::string& zipFileName, const std::string& password,
                                 const std::vector<std::string>& files) {
  TZipPackageResult result;
  // With an empty list, no file is created or deleted and Written stays false.
  if (files.empty()) return result;
  try {
    TZipWriter writer;
    if (!writer.Create(zipFileName, password)) {
      LeftOutLine(zipFileName, "the package cannot be created");
      return result;
    }
    TZipEntryNames names;
    for (const std::string& file : files) {
      // The name is reserved with Use only after a successful add, so a left-out file leaves its
      // name free for the next one.
      const std::string name = names.Candidate(file);
      if (writer.AddFile(file, name)) {
        names.Use(name);
        result.Entries.push_back(name);
      } else {
        result.LeftOut.push_back(file);
      }
    }
    // Written is set only after the archive is closed. An exception while naming skips it, and the
    // writer's destructor closes what was written.
    writer.Destroy();
    result.Written = true;
  } catch (...) {
    // Out of memory while naming: the package is whatever was closed.
  }
  return result;
}
