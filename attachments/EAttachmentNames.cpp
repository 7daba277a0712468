/*
 * Builds file names from paths by text alone: the name part, extensions, the shown name with
 * computer and time, unique zip entry names, and the folder names for a process and an exception.
 * ExtensionStart locates every extension, and only the last "." after the last slash counts.
 * Folder names get a trailing "\" through WithBackslash, so results can be joined by plain
 * concatenation.
 */
#include "attachments/EAttachmentNames.h"

#include <algorithm>
#include <cstdio>

#include "snapshot/ESnapshotTexts.h"

namespace {

// For "C:\a.b\log" the only dot lies before the last slash, so the result is the length, 10, and
// there is no extension. For ".log" the dot is at 0, so the whole name counts as extension.
std::size_t ExtensionStart(std::string_view name) {
  const std::size_t slash = name.find_last_of("\\/");
  const std::size_t base = slash == std::string_view::npos ? 0 : slash + 1;
  const std::size_t dot = name.rfind('.');
  return dot == std::string_view::npos || dot < base ? name.size() : dot;
}

std::string Upper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    // Only a to z are changed, so names differ in case only for ASCII letters.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

std::string WithBackslash(std::string_view folder) {
  std::string text(folder);
  if (!text.empty() && text.back() != '\\') text += '\\';
  return text;
}

std::string Hex8(std::uintptr_t value) {
  char digits[16];
  // Prints only the low 32 bits, as exactly 8 upper-case hex digits: 0x1A2B gives "00001A2B".
  std::snprintf(digits, sizeof digits, "%.8X", static_cast<unsigned>(value));
  return digits;
}

}  // namespace

std::string FileNamePart(std::string_view path) {
  const std::size_t slash = path.find_last_of("\\/");
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string ReplaceExtension(std::string_view name, std::string_view extension) {
  return std::string(name.substr(0, ExtensionStart(name))) + std::string(extension);
}

std::string InsertBeforeExtension(std::string_view name, std::string_view text) {
  const std::size_t at = ExtensionStart(name);
  return std::string(name.substr(0, at)) + std::string(text) + std::string(name.substr(at));
}

std::string ShownAttachmentName(std::string_view path, bool withComputer,
                                std::string_view computerName, bool withTimestamp,
                                std::string_view timestamp) {
  std::string name = FileNamePart(path);
  // The computer name goes in first, so the timestamp ends up after it. "log.txt" with computer
  // PC1 and timestamp T gives "log__PC1__T.txt".
  if (withComputer) name = InsertBeforeExtension(name, "__" + std::string(computerName));
  if (withTimestamp) name = InsertBeforeExtension(name, "__" + std::string(timestamp));
  return name;
}

std::string AttachmentTimestamp(double localDateTime) {
  const TDateTimeParts parts = DecodeDateTime(localDateTime);
  char text[32];
  // Every field is zero-padded to a fixed width, giving 14 digits for a four-digit year.
  std::snprintf(text, sizeof text, "%.4d%.2u%.2u%.2u%.2u%.2u", parts.Year, parts.Month, parts.Day,
                parts.Hour, parts.Minute, parts.Second);
  return text;
}

std::string TZipEntryNames::Candidate(std::string_view path) const {
  const std::string base = FileNamePart(path);
  std::string name = base;
  // Tries the bare name first, then " (2)", " (3)" and so on, each built from the bare name, until
  // the upper-cased form is not among the used names. With "A.TXT" and "A (2).TXT" used, "a.txt"
  // gets "a (3).txt". Candidate reserves nothing, so Use must follow before the next call, or two
  // files get the same name.
  for (int copy = 2; std::find(used_.begin(), used_.end(), Upper(name)) != used_.end(); ++copy) {
    name = InsertBeforeExtension(base, " (" + std::to_string(copy) + ")");
  }
  return name;
}

void TZipEntryNames::Use(std::string_view name) {
  used_.push_back(Upper(name));
}

std::string ScratchFileName(std::string_view temporaryFolder, std::uint32_t processId,
                            std::uintptr_t moduleHandle) {
  // Both numbers have a fixed 8 digits, so joining them without a separator still gives a distinct
  // name for each pair.
  return WithBackslash(temporaryFolder) + Hex8(processId) + Hex8(moduleHandle) + ".bin";
}

std::string ProcessAttachmentFolder(std::string_view systemTemporaryFolder, std::uint32_t processId,
                                    std::uintptr_t moduleHandle) {
  return WithBackslash(systemTemporaryFolder) + "ZuderaDod_" + Hex8(processId) +
         Hex8(moduleHandle) + "\\";
}

std::string ExceptionAttachmentFolder(std::string_view processFolder,
                                      std::uint32_t exceptionNumber) {
  // The number is written in decimal without padding: 3 gives "Exception3\".
  return WithBackslash(processFolder) + "Exception" + std::to_string(exceptionNumber) + "\\";
}
