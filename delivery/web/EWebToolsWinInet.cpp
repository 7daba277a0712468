/*
 * Resolves the WinINet entry points from wininet.dll at run time into a TWinInetLibrary and builds
 * small helpers on them: handle ownership, request flags, security and time-out options, header
 * queries and request bodies. Every helper calls through the stored function pointers, so Load
 * must have succeeded first. TInternetHandle keeps a pointer to the library to close its handle,
 * so the library must outlive every handle. Failures come back as Win32 error codes through
 * LastInternetError, with 0 for success, or as an empty optional.
 */
#include "delivery/web/EWebToolsWinInet.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

template <class F>
bool Find(HMODULE module, const char* name, F& function) {
  // The cast goes through void* because GetProcAddress returns a generic FARPROC; a failed lookup
  // leaves the typed pointer null.
  function = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
  return function != nullptr;
}

}  // namespace

TWinInetLibrary::~TWinInetLibrary() {
  if (Module) FreeLibrary(Module);
}

std::unique_ptr<TWinInetLibrary> TWinInetLibrary::Load() {
  auto library = std::make_unique<TWinInetLibrary>();
  library->Module = LoadLibraryA("wininet.dll");
  // Returning nullptr destroys the fresh object; with Module still null its destructor has nothing
  // to free.
  if (!library->Module) return nullptr;
  const HMODULE m = library->Module;
  TWinInetLibrary& l = *library;
  // The && chain stops at the first missing function, so the pointers after it stay null; the
  // object is then dropped.
  const bool all = Find(m, "InternetOpenA", l.InternetOpenA) &&
                   Find(m, "InternetConnectA", l.InternetConnectA) &&
                   Find(m, "HttpOpenRequestA", l.HttpOpenRequestA) &&
                   Find(m, "HttpAddRequestHeadersA", l.HttpAddRequestHeadersA) &&
                   Find(m, "HttpSendRequestA", l.HttpSendRequestA) &&
                   Find(m, "HttpSendRequestExA", l.HttpSendRequestExA) &&
                   Find(m, "InternetWriteFile", l.InternetWriteFile) &&
                   Find(m, "HttpEndRequestA", l.HttpEndRequestA) &&
                   Find(m, "HttpQueryInfoA", l.HttpQueryInfoA) &&
                   Find(m, "InternetCloseHandle", l.InternetCloseHandle) &&
                   Find(m, "InternetQueryOptionA", l.InternetQueryOptionA) &&
                   Find(m, "InternetSetOptionA", l.InternetSetOptionA) &&
                   Find(m, "FtpOpenFileA", l.FtpOpenFileA) &&
                   Find(m, "InternetGetLastResponseInfoA", l.InternetGetLastResponseInfoA) &&
                   Find(m, "InternetOpenUrlA", l.InternetOpenUrlA) &&
                   Find(m, "InternetReadFile", l.InternetReadFile) &&
                   Find(m, "InternetGetConnectedState", l.InternetGetConnectedState);
  if (!all) return nullptr;  // the destructor releases the library again
  // The result is ignored, so a library without this function still loads with the pointer left
  // null; callers must check it before use.
  Find(m, "FtpFindFirstFileA", l.FtpFindFirstFileA);
  return library;
}

// Any handle this object owns is closed first, then both pointers are taken and the source is
// emptied so its destructor closes nothing; self-assignment is skipped because Close would destroy
// the handle being kept.
TInternetHandle& TInternetHandle::operator=(TInternetHandle&& other) noexcept {
  if (this != &other) {
    Close();
    library_ = std::exchange(other.library_, nullptr);
    handle_ = std::exchange(other.handle_, nullptr);
  }
  return *this;
}

bool TInternetHandle::Close() {
  if (!handle_) return true;
  // handle_ is cleared before the close call, so a failed close is never retried and a second
  // Close returns true.
  const bool ok = library_->InternetCloseHandle(std::exchange(handle_, nullptr)) != FALSE;
  return ok;
}

HINTERNET TInternetHandle::Release() {
  // The caller now owns closing the raw handle; library_ stays set.
  return std::exchange(handle_, nullptr);
}

DWORD RequestFlags(bool https, bool upload) {
  DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE |
                INTERNET_FLAG_KEEP_CONNECTION | INTERNET_FLAG_NO_AUTO_REDIRECT |
                INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTP | INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTPS |
                INTERNET_FLAG_NO_UI;
  // Example: RequestFlags(true, false) returns the seven base flags plus secure and the two
  // certificate-ignore flags; RequestFlags(false, true) adds only no-cookies.
  if (https)
    flags |= INTERNET_FLAG_SECURE | INTERNET_FLAG_IGNORE_CERT_DATE_INVALID |
             INTERNET_FLAG_IGNORE_CERT_CN_INVALID;
  if (upload) flags |= INTERNET_FLAG_NO_COOKIES;
  return flags;
}

bool AllowUnknownCertificateAuthority(const TWinInetLibrary& library, HINTERNET request) {
  DWORD flags = 0;
  DWORD size = sizeof flags;
  // The query's result is not checked: if it fails, flags stays 0 and the set writes the
  // unknown-CA bit alone.
  library.InternetQueryOptionA(request, INTERNET_OPTION_SECURITY_FLAGS, &flags, &size);
  flags |= SECURITY_FLAG_IGNORE_UNKNOWN_CA;
  return library.InternetSetOptionA(request, INTERNET_OPTION_SECURITY_FLAGS, &flags,
                                    sizeof flags) != FALSE;
}

void SetTimeouts(const TWinInetLibrary& library, HINTERNET handle, unsigned timeoutMs) {
  DWORD value = timeoutMs;
  // The same millisecond value goes to all five options; a failed set is not reported.
  for (const DWORD option : {INTERNET_OPTION_CONNECT_TIMEOUT, INTERNET_OPTION_SEND_TIMEOUT,
                             INTERNET_OPTION_RECEIVE_TIMEOUT, INTERNET_OPTION_DATA_SEND_TIMEOUT,
                             INTERNET_OPTION_DATA_RECEIVE_TIMEOUT})
    library.InternetSetOptionA(handle, option, &value, sizeof value);
}

bool SetTextOption(const TWinInetLibrary& library, HINTERNET handle, DWORD option,
                   const std::string& value) {
  // The length is the byte count without the terminating zero; the const_cast is needed because
  // InternetSetOptionA takes a non-const pointer.
  return library.InternetSetOptionA(handle, option, const_cast<char*>(value.c_str()),
                                    static_cast<DWORD>(value.size())) != FALSE;
}

namespace {

// HttpQueryInfo into a buffer that starts as `seed` (the header's name for
// HTTP_QUERY_CUSTOM), grown once when the library asks for more.
std::optional<std::string> QueryInfoInto(const TWinInetLibrary& library, HINTERNET request,
                                         DWORD info, const std::string& seed) {
  // At least 1024 bytes and always room for the seed plus its terminator; a 5-character header
  // name still gets 1024.
  std::vector<char> buffer(std::max<std::size_t>(1024, seed.size() + 1));
  // The first try uses the default buffer; on ERROR_INSUFFICIENT_BUFFER the library has put the
  // needed length in size, the buffer grows to size + 1 and one retry follows. Any other error, or
  // a second shortfall, yields nullopt.
  for (int attempt = 0; attempt < 2; ++attempt) {
    // The seed is rewritten before each try because a failed call may have overwritten the buffer,
    // and HTTP_QUERY_CUSTOM reads the header name from it.
    std::copy(seed.begin(), seed.end(), buffer.begin());
    buffer[seed.size()] = '\0';
    DWORD size = static_cast<DWORD>(buffer.size());
    DWORD index = 0;
    if (library.HttpQueryInfoA(request, info, buffer.data(), &size, &index))
      return std::string(buffer.data(), size);
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return std::nullopt;
    buffer.resize(size + 1);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> QueryInfoText(const TWinInetLibrary& library, HINTERNET request,
                                         DWORD info) {
  // An empty seed only puts a terminator at the start of the buffer.
  return QueryInfoInto(library, request, info, {});
}

std::optional<DWORD> QueryInfoNumber(const TWinInetLibrary& library, HINTERNET request,
                                     DWORD info) {
  DWORD value = 0;
  DWORD size = sizeof value;
  DWORD index = 0;
  // HTTP_QUERY_FLAG_NUMBER makes the library return the value as a DWORD, such as a status code of
  // 404; an absent header gives nullopt.
  if (!library.HttpQueryInfoA(request, info | HTTP_QUERY_FLAG_NUMBER, &value, &size, &index))
    return std::nullopt;
  return value;
}

DWORD WriteInPieces(const TWinInetLibrary& library, HINTERNET handle, std::string_view bytes,
                    DWORD piece, const std::function<void(std::uint64_t)>& written) {
  // Example: 10000 bytes with piece 4096 go out as 4096, 4096 and 1808, and written is told 4096,
  // 8192 and 10000. An empty view writes nothing and returns 0.
  for (std::size_t sent = 0; sent < bytes.size();) {
    const DWORD size = static_cast<DWORD>(std::min<std::size_t>(piece, bytes.size() - sent));
    DWORD count = 0;
    if (!library.InternetWriteFile(handle, bytes.data() + sent, size, &count))
      return LastInternetError();
    if (count != size) return ERROR_INTERNET_CONNECTION_ABORTED;  // the rest would be lost
    sent += count;
    written(sent);
  }
  return 0;
}

DWORD SendRequestBody(const TWinInetLibrary& library, HINTERNET request, std::string_view body,
                      DWORD piece, bool inOneCall,
                      const std::function<void(std::uint64_t)>& written) {
  // Sent in one call, the callback runs once with the full size, and not at all for an empty body.
  if (inOneCall) {
    if (!library.HttpSendRequestA(request, nullptr, 0, const_cast<char*>(body.data()),
                                  static_cast<DWORD>(body.size())))
      return LastInternetError();
    if (!body.empty()) written(body.size());
    return 0;
  }
  INTERNET_BUFFERSA buffers{};
  buffers.dwStructSize = sizeof buffers;
  // dwBufferTotal gives the library the whole body length before any piece is written.
  buffers.dwBufferTotal = static_cast<DWORD>(body.size());
  if (!library.HttpSendRequestExA(request, &buffers, nullptr, 0, 0)) return LastInternetError();
  // HttpEndRequestA is reached only after every piece was written; a write error returns before
  // the request is ended.
  if (const DWORD error = WriteInPieces(library, request, body, piece, written)) return error;
  if (!library.HttpEndRequestA(request, nullptr, 0, 0)) return LastInternetError();
  return 0;
}

DWORD LastInternetError() {
  // GetLastError is read here, so this must be called right after the failed call, before any
  // other API call can replace the code.
  const DWORD error = GetLastError();
  return error == WSAETIMEDOUT ? ERROR_INTERNET_TIMEOUT : error;
}

std::optional<std::string> QueryCustomHeader(const TWinInetLibrary& library, HINTERNET request,
                                             const std::string& name) {
  // The header name travels in the buffer as the seed, where HTTP_QUERY_CUSTOM expects it.
  return QueryInfoInto(library, request, HTTP_QUERY_CUSTOM, name);
}

std::string LastResponseInfo(const TWinInetLibrary& library) {
  // Starts at 3000 bytes; on ERROR_INSUFFICIENT_BUFFER it grows to the larger of 100 more bytes or
  // size + 1 and retries once.
  std::vector<char> buffer(3000);
  for (int attempt = 0; attempt < 2; ++attempt) {
    DWORD error = 0;
    DWORD size = static_cast<DWORD>(buffer.size());
    if (library.InternetGetLastResponseInfoA(&error, buffer.data(), &size))
      return std::string(buffer.data(), size < buffer.size() ? size : buffer.size());
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return {};
    buffer.resize(std::max<std::size_t>(buffer.size() + 100, size + 1));  // enlarged once
  }
  return {};
}
