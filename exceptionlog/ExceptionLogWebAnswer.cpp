// The engine's answer to an exception in a web program: the error page and
// its header text, through the server of an ISAPI module, to the standard
// output of a CGI program, into the output file of a WinCGI program. Each
// failure is an eeShowError warning; nothing is retried.
#include <windows.h>
#include <httpext.h>

#include <random>

#include "exceptionlog/ExceptionLogWarnings.h"
#include "exceptionlog/ExceptionLogWeb.h"
#include "exceptionlog/ExceptionLogWebState.h"
#include "options/ECoreOptions.h"
#include "options/ECoreTexts.h"
#include "platform/runtime/SystemErrors.h"
#include "report/EWebErrorPage.h"

namespace {

// The error page goes out with HTTP status 200 on the control block.
constexpr DWORD kAnswerStatusCode = 200;

std::uint32_t RandomIdentifier() {
  // The generator is seeded once, and each call yields the next number for the page builder.
  static std::mt19937 generator{std::random_device{}() ^ GetTickCount() ^ GetCurrentProcessId()};
  return generator();
}

bool WriteAll(HANDLE file, const std::string& text) {
  DWORD written = 0;
  // The result is true only when WriteFile succeeds and every byte was written.
  return WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
         written == text.size();
}

bool AnswerIsapi(const std::string& page, TAddress address, std::uint32_t requestThread) {
  // The block is found by the serving thread. There is none when that thread has no recorded
  // request or the page lock could not be taken.
  const std::optional<TIsapiRequest> request = IsapiRequestOf(requestThread);
  if (!request || !request->Block) {
    WarnText(eeShowError, "ISAPI: ServerECB = nil", address);
    return false;
  }
  EXTENSION_CONTROL_BLOCK& block = *request->Block;
  // SendingOwnPage stays set for this scope, so the WriteClient capture does not record the
  // engine's page as the program's last page.
  const TOwnPageScope own;
  block.dwHttpStatusCode = kAnswerStatusCode;
  std::string status(kWebAnswerStatus);
  std::string header = WebResponseHeader(false, page.size());
  DWORD headerSize = static_cast<DWORD>(header.size());
  // Missing callbacks are skipped and both results are ignored, so a found block always yields
  // true.
  if (block.ServerSupportFunction) {
    block.ServerSupportFunction(block.ConnID, HSE_REQ_SEND_RESPONSE_HEADER, status.data(),
                                &headerSize, reinterpret_cast<LPDWORD>(header.data()));
  }
  DWORD size = static_cast<DWORD>(page.size());
  if (block.WriteClient) {
    block.WriteClient(block.ConnID, const_cast<char*>(page.data()), &size, HSE_IO_SYNC);
  }
  return true;
}

bool AnswerCgi(const std::string& page, TAddress address) {
  const std::string header = WebResponseHeader(true, page.size());
  DWORD written = 0;
  // Only a failed header write is reported, and the page write's result is ignored.
  if (!WriteStandardOutput(header.data(), static_cast<DWORD>(header.size()), written)) {
    WarnText(eeShowError, "CGI: Cannot write in the ouput file.", address);
    return false;
  }
  WriteStandardOutput(page.data(), static_cast<DWORD>(page.size()), written);
  return true;
}

bool AnswerWinCgi(const std::string& page, const std::string& outputFile, TAddress address) {
  const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  // An existing output file is written from its start, not truncated.
  HANDLE file = CreateFileA(outputFile.c_str(), GENERIC_WRITE, share, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    file = CreateFileA(outputFile.c_str(), GENERIC_WRITE, share, nullptr, CREATE_NEW,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  bool written = file != INVALID_HANDLE_VALUE;
  if (written) {
    written = WriteAll(file, WebResponseHeader(true, page.size())) && WriteAll(file, page);
    if (!written) {
      // The write's error is kept across CloseHandle so the warning reports it. After a failed
      // open, the error comes from CreateFileA.
      const DWORD error = GetLastError();
      CloseHandle(file);
      SetLastError(error);
    } else {
      CloseHandle(file);
    }
  }
  if (!written) Warn(eeShowError, "WinCGI", SysErrorMessage(GetLastError()), address);
  return written;
}

}  // namespace

bool WriteWebResponse(const std::string& page, TAddress address, std::uint32_t requestThread) {
  const TWebProgram& program = CurrentWebProgram();
  switch (program.Kind) {
    case TWebProgramKind::kIsapi:
      return AnswerIsapi(page, address, requestThread);
    case TWebProgramKind::kCgi:
      return AnswerCgi(page, address);
    case TWebProgramKind::kWinCgi:
      return AnswerWinCgi(page, program.OutputFile, address);
    // A process that is not a web program yields false here with no warning.
    case TWebProgramKind::kNone:
      break;
  }
  return false;
}

bool SendWebErrorPage(const TDovaroModuleOptions& options, const std::string& content,
                      TAddress address, std::uint32_t requestThread) {
  // A process that is not a web program returns before any page is built.
  if (!IsWebProgram()) return false;
  const TWebErrorPage page = BuildWebAnswerPage(
      options.Text(TTextId::ErrorIntro), content, options.WebPageTemplate(),
      kDefaultWebPageTemplate, options.Text(TTextId::DialogCaption), RandomIdentifier());
  // The page is kept before it is written, so WebErrorPage returns it even when the write fails.
  KeepWebErrorPage(page.Page);
  return WriteWebResponse(page.Page, address, requestThread);
}
