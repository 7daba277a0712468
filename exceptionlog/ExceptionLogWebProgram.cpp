// Which kind of web program the process is: an ISAPI module (a library
// exporting the extension entry), a CGI program (a console program started
// with a request method), a WinCGI program (started with an INI file that
// describes the request and an existing output file).
#include <windows.h>

#include "exceptionlog/ExceptionLogWeb.h"
#include "platform/memory/ImageReader.h"
#include "platform/memory/LiveMemory.h"

namespace {

constexpr std::uint16_t kConsoleSubsystem = 3;
constexpr std::uint16_t kDllImageFlag = 0x2000;
// An INI file larger than this is no WinCGI request description.
constexpr LONGLONG kWinCgiIniLimit = 102400;

bool ReadHeaders(void* module, TPeHeaders32& headers) {
  const TImageReader image(LiveMemory(), AddressOf(module));
  std::uint32_t offset = 0;
  return image.ReadRecord(kNewHeaderOffsetField, offset) && image.ReadRecord(offset, headers);
}

std::string ProfileString(const std::string& file, const char* section, const char* key) {
  char value[MAX_PATH * 2] = {};
  GetPrivateProfileStringA(section, key, "", value, sizeof value, file.c_str());
  return value;
}

bool FileExists(const std::string& name) {
  const DWORD attributes = GetFileAttributesA(name.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Readable while others keep full access, and small enough.
bool IniFileUsable(const std::string& name) {
  const HANDLE file = CreateFileA(name.c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size{};
  const bool small = GetFileSizeEx(file, &size) && size.QuadPart <= kWinCgiIniLimit;
  CloseHandle(file);
  return small;
}

std::string FullPath(const std::string& name) {
  char path[MAX_PATH + 1] = {};
  const DWORD length = GetFullPathNameA(name.c_str(), sizeof path, path, nullptr);
  return length > 0 && length < sizeof path ? std::string(path, length) : name;
}

}  // namespace

std::vector<std::string> CommandLineArguments(std::string_view commandLine) {
  std::vector<std::string> arguments;
  std::size_t i = 0;
  while (true) {
    while (i < commandLine.size() && static_cast<unsigned char>(commandLine[i]) <= ' ') ++i;
    if (i >= commandLine.size()) break;
    std::string argument;
    bool quoted = false;
    for (; i < commandLine.size(); ++i) {
      const char c = commandLine[i];
      if (c == '"') {
        quoted = !quoted;
      } else if (!quoted && static_cast<unsigned char>(c) <= ' ') {
        break;
      } else {
        argument += c;
      }
    }
    arguments.push_back(std::move(argument));
  }
  return arguments;
}

std::optional<std::string> WinCgiOutputFile(const std::vector<std::string>& arguments) {
  if (arguments.size() < 2 || arguments[1].empty()) return std::nullopt;
  const std::string& ini = arguments[1];
  if (ini.find_first_of("*?") != std::string::npos) return std::nullopt;
  if (!FileExists(ini) || !IniFileUsable(ini)) return std::nullopt;
  // The system looks for a name without a folder in its own folder.
  const std::string iniPath = FullPath(ini);
  if (ProfileString(iniPath, "CGI", "Request Method").empty()) return std::nullopt;
  std::string output = arguments.size() > 3 ? arguments[3] : std::string();
  if (output.empty()) output = ProfileString(iniPath, "System", "Output File");
  if (output.empty() || !FileExists(output)) return std::nullopt;
  return output;
}

bool IsConsoleProgram() {
  TPeHeaders32 headers;
  return ReadHeaders(GetModuleHandleA(nullptr), headers) &&
         headers.OptionalHeader.Subsystem == kConsoleSubsystem;
}

TWebProgram DetectWebProgram(void* module) {
  TWebProgram program;
  TPeHeaders32 headers;
  if (module && ReadHeaders(module, headers) &&
      (headers.FileHeader.Characteristics & kDllImageFlag) &&
      GetProcAddress(static_cast<HMODULE>(module), "HttpExtensionProc")) {
    program.Kind = TWebProgramKind::kIsapi;
    return program;
  }
  if (IsConsoleProgram()) {
    if (GetEnvironmentVariableA("REQUEST_METHOD", nullptr, 0) > 0) {
      program.Kind = TWebProgramKind::kCgi;
    }
    return program;
  }
  if (auto output = WinCgiOutputFile(CommandLineArguments(GetCommandLineA()))) {
    program.Kind = TWebProgramKind::kWinCgi;
    program.OutputFile = std::move(*output);
  }
  return program;
}
