// The services of the options unit that ask the operating system.
#include <windows.h>

#include <cmath>
#include <vector>

#include "core/ECoreSystemServices.h"
#include "platform/runtime/Directories.h"
#include "platform/runtime/Exception.h"
#include "platform/runtime/IniFile.h"
#include "platform/runtime/PathText.h"

namespace {

// Counts 100 ns ticks per day: 86400 seconds times 10 000 000.
constexpr double kFileTimeTicksPerDay = 864000000000.0;
constexpr double kDaysFrom1601To1899 = 109205.0;  // 1 January 1601 to 30 December 1899

std::string EnvironmentVariable(const std::string& name) {
  char small[512];
  DWORD length = GetEnvironmentVariableA(name.c_str(), small, sizeof small);
  // When the buffer is too small, the call returns the size needed including the terminator, so a
  // 600-character value returns 601 and fits the second call. A missing variable returns 0 and
  // gives an empty string.
  if (length < sizeof small) return std::string(small, length);
  std::vector<char> large(length);
  length = GetEnvironmentVariableA(name.c_str(), large.data(), static_cast<DWORD>(large.size()));
  return length < large.size() ? std::string(large.data(), length) : std::string();
}

bool SameTextIgnoringCase(std::string_view a, const char* b) {
  return lstrcmpiA(std::string(a).c_str(), b) == 0;
}

std::string CurrentFolder() {
  char folder[MAX_PATH + 1];
  const DWORD length = GetCurrentDirectoryA(sizeof folder, folder);
  // A return equal to or larger than the buffer is the size needed rather than a length, and it
  // gives an empty string.
  return length < sizeof folder ? std::string(folder, length) : std::string();
}

std::string ProgramNameWithoutExtension() {
  char path[MAX_PATH + 1];
  const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
  // Null asks for the process's executable, not for this module; C:\App\Tool.exe gives Tool.
  return ChangeFileExt(ExtractFileName(std::string(path, length)), "");
}

// Opens the file as WritableLocation describes. A missing file is probed
// through a file of this thread's own beside it, never under its own name:
// creating and removing the name itself could remove a file another process
// saved there in between (a log written by two programs at once).
bool CanOpen(const std::string& fileName, bool readOnly) {
  // Full sharing means a file that other processes keep open still counts as openable.
  const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  HANDLE file =
      CreateFileA(fileName.c_str(), readOnly ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE, share,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  // Only a missing file wanted for writing is probed; a read-only test of a missing file simply
  // fails.
  if (file == INVALID_HANDLE_VALUE && !readOnly && GetLastError() == ERROR_FILE_NOT_FOUND) {
    // The probe sits in the same folder, for example ~1234-5678.tmp for process 1234 and thread
    // 5678. CREATE_NEW and delete-on-close make it vanish at CloseHandle.
    const std::string probe = ExtractFilePath(fileName) + "~" +
                              std::to_string(GetCurrentProcessId()) + "-" +
                              std::to_string(GetCurrentThreadId()) + ".tmp";
    file = CreateFileA(probe.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                       FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  }
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

std::string WideToAnsi(const std::wstring& wide) {
  if (wide.empty()) return {};
  // The first call measures and the second converts; characters missing from the ANSI code page
  // become the system's default character.
  const int length = WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()),
                                         nullptr, 0, nullptr, nullptr);
  std::string ansi(length, '\0');
  WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), ansi.data(), length,
                      nullptr, nullptr);
  return ansi;
}

std::string DecodeTextFile(const std::string& bytes) {
  // An rfind from position 0 tests only for a prefix.
  const auto starts = [&](const char* mark) { return bytes.rfind(mark, 0) == 0; };
  if (starts("\xFF\xFE") || starts("\xFE\xFF")) {
    const bool bigEndian = starts("\xFE\xFF");
    std::wstring wide;
    // Decoding starts after the two-byte mark, and an odd trailing byte is dropped.
    for (std::size_t at = 2; at + 1 < bytes.size(); at += 2) {
      const auto first = static_cast<unsigned char>(bytes[at]);
      const auto second = static_cast<unsigned char>(bytes[at + 1]);
      wide += static_cast<wchar_t>(bigEndian ? first << 8 | second : second << 8 | first);
    }
    return WideToAnsi(wide);
  }
  if (starts("\xEF\xBB\xBF")) {
    const char* text = bytes.data() + 3;
    const int size = static_cast<int>(bytes.size() - 3);
    // Converts in two passes, as WideToAnsi does, with the three mark bytes skipped.
    const int length = MultiByteToWideChar(CP_UTF8, 0, text, size, nullptr, 0);
    std::wstring wide(length, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text, size, wide.data(), length);
    return WideToAnsi(wide);
  }
  // Without a mark, the bytes are returned unchanged.
  return bytes;
}

}  // namespace

std::string ExpandVariables(std::string_view text) {
  return ExpandVariables(text, ReadVariable);
}

std::string ReadVariable(std::string_view name) {
  // The environment comes first, so a variable named DATE, TIME or CD overrides the built-in
  // value.
  std::string value = EnvironmentVariable(std::string(name));
  if (!value.empty()) return value;
  char buffer[256];
  // The buffer holds 256 characters; a format that fails falls through to the remaining checks and
  // ends in an empty result.
  if (SameTextIgnoringCase(name, "date") &&
      GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, nullptr, nullptr, buffer, sizeof buffer))
    return buffer;
  if (SameTextIgnoringCase(name, "time") &&
      GetTimeFormatA(LOCALE_USER_DEFAULT, TIME_NOSECONDS, nullptr, nullptr, buffer, sizeof buffer))
    return buffer;
  if (SameTextIgnoringCase(name, "cd")) return CurrentFolder();
  return {};
}

std::string EngineFolder() {
  std::string base;
  // The shell's folder service, looked up by name: shell32 is not imported.
  using TGetFolderPath = HRESULT(WINAPI*)(HWND, int, HANDLE, DWORD, LPSTR);
  HMODULE shell = GetModuleHandleA("shell32.dll");
  if (!shell) shell = LoadLibraryA("shell32.dll");
  // The double cast turns the FARPROC into the typed function pointer by way of void*.
  const auto getFolderPath = shell ? reinterpret_cast<TGetFolderPath>(reinterpret_cast<void*>(
                                         GetProcAddress(shell, "SHGetFolderPathA")))
                                   : nullptr;
  char path[MAX_PATH + 1] = {};
  if (getFolderPath &&
      SUCCEEDED(getFolderPath(nullptr, 0x001A /* CSIDL_APPDATA */, nullptr, 0, path)))
    base = path;
  if (base.empty()) base = EnvironmentVariable("AppData");
  // With neither the shell folder nor the AppData variable, the result is \ZuderaDod, the root of
  // the current drive.
  if (base.empty()) base = "\\";
  return IncludeTrailingPathDelimiter(base) + "ZuderaDod";
}

std::string WritableLocation(const std::string& fileName, bool useSubfolder, bool readOnly) {
  const std::string name = ExpandVariables(fileName);
  // The expanded name is tried first; only a failure leads to the engine folder.
  if (CanOpen(name, readOnly)) return name;
  std::string folder = EngineFolder();
  ForceDirectories(folder);
  if (useSubfolder) {
    folder = IncludeTrailingPathDelimiter(folder) + ProgramNameWithoutExtension();
    ForceDirectories(folder);
  }
  // Only the file name part survives in the fallback: with useSubfolder, program Tool.exe and
  // C:\Logs\Tool.elf, the result is EngineFolder\Tool\Tool.elf.
  const std::string fallback = IncludeTrailingPathDelimiter(folder) + ExtractFileName(name);
  if (CanOpen(fallback, readOnly)) return fallback;
  throw EInOutError("Cannot open \"" + name + "\" nor \"" + fallback + "\"");
}

std::string IniFileLocation(const std::string& fileName) {
  // A bare name such as Tool.ini goes to the engine folder; a name with a folder is kept as given.
  const std::string placed = ExtractFilePath(fileName).empty()
                                 ? IncludeTrailingPathDelimiter(EngineFolder()) + fileName
                                 : fileName;
  return WritableLocation(placed);
}

std::string IniRead(const std::string& fileName, const std::string& section, const std::string& key,
                    const std::string& defaultValue) {
  try {
    return TIniFile(IniFileLocation(fileName)).ReadString(section, key, defaultValue);
  } catch (const Exception&) {
    return defaultValue;  // no readable place: the setting was never stored
  }
}

void IniWrite(const std::string& fileName, const std::string& section, const std::string& key,
              const std::string& value) {
  TIniFile(IniFileLocation(fileName)).WriteString(section, key, value);
}

bool ReadTextFile(const std::string& fileName, std::vector<std::string>& lines) {
  lines.clear();
  const HANDLE file = CreateFileA(fileName.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  std::string bytes;
  char chunk[65536];
  DWORD read = 0;
  while (ReadFile(file, chunk, sizeof chunk, &read, nullptr) && read > 0) bytes.append(chunk, read);
  CloseHandle(file);
  // The whole file is read in 64 KiB chunks and decoded before it is split into lines.
  lines = SplitTextLines(DecodeTextFile(bytes));
  return true;
}

std::string ReadRegistryString(void* root, const std::string& key, const std::string& value) {
  HKEY opened = nullptr;
  if (RegOpenKeyExA(static_cast<HKEY>(root), key.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS)
    return {};
  std::string result;
  DWORD type = 0, size = 0;
  if (RegQueryValueExA(opened, value.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
      (type == REG_SZ || type == REG_EXPAND_SZ) && size > 0) {
    // One extra zero byte ends the string even when the stored value lacks its own terminator.
    std::vector<char> data(size + 1, '\0');
    if (RegQueryValueExA(opened, value.c_str(), nullptr, nullptr,
                         reinterpret_cast<BYTE*>(data.data()), &size) == ERROR_SUCCESS)
      result = data.data();  // up to the first zero
  }
  RegCloseKey(opened);
  return result;
}

double FileDate(const std::string& fileName) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  FILETIME local;
  if (!GetFileAttributesExA(fileName.c_str(), GetFileExInfoStandard, &data) ||
      !FileTimeToLocalFileTime(&data.ftLastWriteTime, &local))
    return 0;
  const double ticks =
      static_cast<double>(static_cast<ULONGLONG>(local.dwHighDateTime) << 32 | local.dwLowDateTime);
  // Ticks become days since 1601, and the fraction after the point is the time of day.
  return ticks / kFileTimeTicksPerDay - kDaysFrom1601To1899;
}

std::string ComputerNameForFiles() {
  char name[MAX_COMPUTERNAME_LENGTH + 1];
  // Goes in as the buffer size and comes back as the characters written, without the terminator.
  DWORD length = sizeof name;
  if (!GetComputerNameA(name, &length)) return {};
  return FileNameSafeText(std::string_view(name, length));
}

int UtcOffsetHours() {
  FILETIME utc, local;
  GetSystemTimeAsFileTime(&utc);
  if (!FileTimeToLocalFileTime(&utc, &local)) return 0;
  const auto ticks = [](const FILETIME& t) {
    return static_cast<long long>(static_cast<ULONGLONG>(t.dwHighDateTime) << 32 | t.dwLowDateTime);
  };
  // An hour is 36 000 000 000 ticks; a UTC+5:30 zone gives 5.5, which lround rounds away from zero
  // to 6.
  return static_cast<int>(std::lround((ticks(local) - ticks(utc)) / 36000000000.0));
}

double LocalDateTimeNow() {
  SYSTEMTIME time;
  GetLocalTime(&time);
  FILETIME file;
  SystemTimeToFileTime(&time, &file);
  // This is the same conversion as FileDate, applied to the current local time.
  const std::uint64_t ticks = (std::uint64_t{file.dwHighDateTime} << 32) | file.dwLowDateTime;
  // Days since 30 December 1899 from 100 ns ticks since 1 January 1601.
  return static_cast<double>(ticks) / 864000000000.0 - 109205.0;
}
