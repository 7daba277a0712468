// The request engine: a WinINet session and connection per object, requests
// built by the pure builders, redirects followed within bounds, and the
// response read for the form helpers.
#include "delivery/web/EWebTools.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "delivery/web/EWebToolsErrors.h"
#include "delivery/web/EWebToolsFiles.h"
#include "delivery/web/EWebToolsRequest.h"
#include "delivery/web/EWebToolsWinInet.h"
#include "options/ECoreTexts.h"
#include "platform/runtime/TextTrim.h"

namespace {

// Counts redirects followed before ExecuteRequest gives up: ten redirects are followed, and an
// eleventh redirect answer fails the request.
constexpr int kMaxRedirects = 10;
// Size in bytes of each piece the body is sent in and of each read of the response; also the size
// of SendOnce's stack buffer.
constexpr DWORD kPiece = 4096;
constexpr char kAgent[] = "ZuderaDod";

// Puts `host` in place of the first "%s" of `format`; the format must contain "%s", as both
// connection error texts do.
std::string HostText(const char* format, const std::string& host) {
  std::string text(format);
  text.replace(text.find("%s"), 2, host);
  return text;
}

// Letters compared byte by byte through tolower; the cast keeps bytes above 127 from reaching
// tolower as negative values.
bool EqualNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// Case-insensitive substring search; an empty `what` counts as found.
bool Contains(std::string_view text, std::string_view what) {
  if (what.empty()) return true;
  return std::search(text.begin(), text.end(), what.begin(), what.end(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         }) != text.end();
}

// With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text and writes its address into
// `buffer`, so the address of the pointer is passed and LocalFree releases it; an unknown code
// gives empty text.
std::string SystemMessage(unsigned long code) {
  char* buffer = nullptr;
  const DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<char*>(&buffer), 0, nullptr);
  std::string text = length && buffer ? std::string(buffer, length) : std::string();
  if (buffer) LocalFree(buffer);
  // System messages end with a line break, which is trimmed here.
  return std::string(TrimBlanks(text));
}

// Codes whose meaning lies in the server's reply text (a refused login, a dropped FTP transfer, an
// extended error) rather than in the code; only these read the last response info.
bool ServerReplyError(unsigned long code) {
  return code == ERROR_INTERNET_EXTENDED_ERROR || code == ERROR_INTERNET_INCORRECT_USER_NAME ||
         code == ERROR_INTERNET_INCORRECT_PASSWORD || code == ERROR_INTERNET_LOGIN_FAILURE ||
         code == ERROR_FTP_DROPPED;
}

// session_ and connection_ are held as void*; this turns them back into the library's handle type.
HINTERNET AsHandle(void* handle) {
  return static_cast<HINTERNET>(handle);
}

}  // namespace

std::string InternetErrorText(unsigned long code) {
  // The extended text lives in the library this process loaded, per thread,
  // and stays there after the reply it belongs to: only errors that a server
  // reply explains take it, so a stale "226 Transfer complete." of an
  // earlier upload never explains a later failure.
  const HMODULE module = ServerReplyError(code) ? GetModuleHandleA("wininet.dll") : nullptr;
  // module is null when the code is not a server-reply error or when wininet.dll is not loaded in
  // this process; GetModuleHandleA does not load it.
  if (module) {
    TWinInetLibrary view;
    view.InternetGetLastResponseInfoA =
        reinterpret_cast<decltype(view.InternetGetLastResponseInfoA)>(
            reinterpret_cast<void*>(GetProcAddress(module, "InternetGetLastResponseInfoA")));
    std::string extended;
    if (view.InternetGetLastResponseInfoA) extended = LastResponseInfo(view);
    // Reply text that is blank falls through to the table.
    if (!TrimBlanks(extended).empty()) return std::string(TrimBlanks(extended));
  }
  // Then the module's own table of texts, and last the system's message for the code.
  const std::string_view table = InternetErrorTableText(code);
  if (!table.empty()) return std::string(table);
  return SystemMessage(code);
}

// Where one request goes: the main connection, or a connection opened for a redirect to another
// host. Host, Port and Https identify it, so ExecuteRequest can tell whether a redirect leaves it.
struct THTTPConnectionBase::TRequestTarget {
  HINTERNET Connection = nullptr;
  bool Https = false;
  bool SendLogin = true;  // the login never travels to another host
  std::string Host;
  unsigned Port = 0;
};

THTTPConnectionBase::THTTPConnectionBase(std::string_view target, std::string_view proxy,
                                         unsigned timeoutMs)
    : library_(TWinInetLibrary::Load()), timeoutMs_(timeoutMs) {
  // Without the library every other member keeps its default, so LibraryLoaded is false and
  // ExecuteRequest fails with ERROR_MOD_NOT_FOUND.
  if (!library_) return;
  target_ = ParseUrl(target);
  // The query of the target address is dropped and a final '/' added, so that SetRequest can
  // append a page: a base path "/bt?x=1" becomes "/bt/".
  if (const std::size_t query = target_.BasePath.find('?'); query != std::string::npos)
    target_.BasePath.erase(query);
  if (target_.BasePath.empty() || target_.BasePath.back() != '/') target_.BasePath += '/';
  https_ = IsHttps(target_);
  port_ = EffectivePort(target_);
  const std::string_view trimmedProxy = TrimBlanks(proxy);
  // A proxy given as only ":port", or blank, names no host and is not used; the platform's
  // preconfigured settings apply instead.
  proxyInUse_ = !trimmedProxy.empty() && trimmedProxy.front() != ':';
  if (proxyInUse_) {
    proxy_ = ParseUrl(trimmedProxy);
    // A proxy without a port gets 8080.
    proxyPort_ = proxy_.Port ? proxy_.Port : 8080;
  }
}

THTTPConnectionBase::~THTTPConnectionBase() {
  CloseHandles();
}

bool THTTPConnectionBase::LibraryLoaded() const {
  return library_ != nullptr;
}

bool THTTPConnectionBase::IsOpen() const {
  return connection_ != nullptr;
}

std::string THTTPConnectionBase::ProxyServer() const {
  if (!proxyInUse_) return {};
  return proxy_.Host + ":" + std::to_string(proxyPort_);
}

void THTTPConnectionBase::NotifyState(TConnectionState, int) {}

bool THTTPConnectionBase::OpenHandles() {
  // Precondition: library_ is loaded; OpenConnection checks this before calling.
  const TWinInetLibrary& l = *library_;
  const std::string proxy = ProxyServer();
  // With our proxy, "<local>" keeps local names off the proxy; without one the session uses the
  // platform's preconfigured settings.
  HINTERNET session =
      proxyInUse_ ? l.InternetOpenA(kAgent, INTERNET_OPEN_TYPE_PROXY, proxy.c_str(), "<local>", 0)
                  : l.InternetOpenA(kAgent, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
  if (!session) return false;
  // session_ is stored before connecting, so when InternetConnectA fails CloseHandles still
  // releases the session.
  session_ = session;
  SetTimeouts(l, session, timeoutMs_);
  // An empty user or password goes as null rather than as an empty string.
  const char* user = target_.User.empty() ? nullptr : target_.User.c_str();
  const char* password = target_.Password.empty() ? nullptr : target_.Password.c_str();
  connection_ = l.InternetConnectA(session, target_.Host.c_str(), static_cast<INTERNET_PORT>(port_),
                                   user, password, INTERNET_SERVICE_HTTP,
                                   INTERNET_FLAG_KEEP_CONNECTION | INTERNET_FLAG_NO_CACHE_WRITE, 0);
  return connection_ != nullptr;
}

bool THTTPConnectionBase::CloseHandles() {
  // Nothing was opened without the library, so there is nothing that could fail.
  if (!library_) return true;
  bool ok = true;
  // The connection is closed before the session it was made from. Both closes are attempted even
  // when the first fails, and ok is false if either failed.
  if (connection_) ok = library_->InternetCloseHandle(AsHandle(connection_)) != FALSE;
  if (session_) ok = library_->InternetCloseHandle(AsHandle(session_)) != FALSE && ok;
  // Handles are forgotten even after a failed close, so a later call (the destructor after
  // CloseConnection) does not close them again.
  connection_ = nullptr;
  session_ = nullptr;
  return ok;
}

void THTTPConnectionBase::OpenConnection() {
  NotifyState(TConnectionState::Connecting, 0);
  // Releases the handles of an earlier open, so a second OpenConnection does not leak them.
  CloseHandles();
  // An address without a host would let the library pick one.
  if (!library_ || target_.Host.empty() || (proxyInUse_ && proxy_.Host.empty()) || !OpenHandles()) {
    // OpenHandles may have made the session before failing; it is released before throwing.
    CloseHandles();
    throw EHTTPConnectionError(
        HostText("Cannot create an HTTP connection with the host: %s", target_.Host));
  }
  NotifyState(TConnectionState::Connected, 0);
}

void THTTPConnectionBase::CloseConnection() {
  if (!IsOpen()) return;
  NotifyState(TConnectionState::Disconnecting, 0);
  // States are notified before the result is checked, so a window sees Disconnected even when the
  // close failed and the exception follows.
  const bool ok = CloseHandles();
  NotifyState(TConnectionState::Disconnected, 0);
  if (!ok)
    throw EHTTPConnectionError(
        HostText("Cannot close the HTTP connection with the host: %s", target_.Host));
}

void THTTPConnectionBase::SetRequest(std::string_view page, THTTPMethod method) {
  // The page is appended as given: base "/bt/" and page "login.php" give "/bt/login.php"; a page
  // with a query keeps it, and SendOnce splits it off.
  currentPath_ = target_.BasePath + std::string(page);
  method_ = method;
  fields_.clear();
  files_.clear();
}

void THTTPConnectionBase::AddField(std::string_view name, std::string_view value) {
  // Fields and files are kept as "name=value" lines; SendOnce and AddFieldReplacing split them
  // again with SplitField.
  fields_.push_back(std::string(name) + "=" + std::string(value));
}

void THTTPConnectionBase::AddFile(std::string_view name, std::string_view path) {
  files_.push_back(std::string(name) + "=" + std::string(path));
}

// Records the code with its text in the response and returns false, so callers can end with
// `return Fail(...)`.
bool THTTPConnectionBase::Fail(unsigned long code) {
  return Fail(code, InternetErrorText(code));
}

bool THTTPConnectionBase::Fail(unsigned long code, std::string text) {
  response_.ErrorCode = code;
  response_.ErrorText = std::move(text);
  return false;
}

bool THTTPConnectionBase::SendOnce(const TRequestTarget& target, const std::string& path,
                                   bool withProgress, std::string& redirect) {
  const TWinInetLibrary& l = *library_;
  const TRequestPath parts = SplitRequestPath(path);
  std::string query = parts.Query;
  std::string contentType;
  std::string body;
  if (method_ == hmGet) {
    // GET: the fields join the path's own query.
    query = AppendQuery(query, fields_);
  } else if (method_ == hmPostForm) {
    contentType = "Content-Type: application/x-www-form-urlencoded";
    body = FormBody(fields_);
  } else {
    // Multipart: each file is read whole into memory. A file that cannot be read still goes, with
    // empty content and its flag false, for BuildMultipart to handle.
    std::vector<TMultipartFile> files;
    for (const std::string& line : files_) {
      const TFormField file = SplitField(line);
      const auto bytes = ReadWholeFile(file.Value);
      // The shown name is what follows the last slash or backslash: "C:\r\log.txt" becomes
      // "log.txt".
      const std::size_t folder = file.Value.find_last_of("/\\");
      files.push_back({file.Name,
                       folder == std::string::npos ? file.Value : file.Value.substr(folder + 1),
                       bytes.value_or(""), bytes.has_value()});
    }
    const TMultipartMessage message = BuildMultipart(fields_, files);
    contentType = "Content-Type: " + message.ContentType();
    body = message.Body;
  }
  std::string object = parts.Directory + parts.Page + query;
  // The object name must start with '/'; an empty path becomes "/".
  if (object.empty() || object.front() != '/') object.insert(object.begin(), '/');
  // Each hop overwrites it, so after redirects the response names the final page.
  response_.Page = parts.Page;

  TInternetHandle request(
      &l, l.HttpOpenRequestA(target.Connection, method_ == hmGet ? "GET" : "POST", object.c_str(),
                             nullptr, nullptr, nullptr, RequestFlags(target.Https, false), 0));
  if (!request) return Fail(LastInternetError());
  if (target.Https) AllowUnknownCertificateAuthority(l, request.Get());
  SetTimeouts(l, request.Get(), timeoutMs_);
  // ADD with REPLACE: a header already on the request is replaced rather than doubled.
  auto addHeader = [&](const std::string& header) {
    return l.HttpAddRequestHeadersA(request.Get(), header.c_str(),
                                    static_cast<DWORD>(header.size()),
                                    HTTP_ADDREQ_FLAG_ADD | HTTP_ADDREQ_FLAG_REPLACE) != FALSE;
  };
  if (!contentType.empty() && !addHeader(contentType)) return Fail(LastInternetError());
  // SendLogin is false on a connection opened for another host, so the target's Basic login is not
  // sent there.
  if (target.SendLogin && (!target_.User.empty() || !target_.Password.empty()) &&
      !addHeader(BasicAuthorizationHeader(target_.User, target_.Password)))
    return Fail(LastInternetError());
  if (proxyInUse_) {
    // The proxy login is set as options, for the library's own answer to a proxy challenge.
    SetTextOption(l, request.Get(), INTERNET_OPTION_PROXY_USERNAME, proxy_.User);
    SetTextOption(l, request.Get(), INTERNET_OPTION_PROXY_PASSWORD, proxy_.Password);
    // Wine's library answers a proxy's 407 without trying the login, so a
    // plain request carries it from the start.
    if (!target.Https && (!proxy_.User.empty() || !proxy_.Password.empty()) &&
        !addHeader(ProxyAuthorizationHeader(proxy_.User, proxy_.Password)))
      return Fail(LastInternetError());
  }

  // The body goes out in kPiece pieces; the callback maps the bytes sent onto 0-50, the first half
  // of the Sending value.
  const DWORD sendError = SendRequestBody(
      l, request.Get(), body, kPiece, target.Https && proxyInUse_, [&](std::uint64_t sent) {
        if (withProgress)
          NotifyState(TConnectionState::Sending,
                      static_cast<int>(std::lround(50.0 * static_cast<double>(sent) /
                                                   static_cast<double>(body.size()))));
      });
  if (sendError) return Fail(sendError);

  const std::string status = QueryInfoText(l, request.Get(), HTTP_QUERY_STATUS_CODE).value_or("");
  // A missing or non-numeric status gives 0, which ExecuteRequest treats as a final answer.
  response_.StatusCode = std::atoi(status.c_str());
  response_.StatusText = QueryInfoText(l, request.Get(), HTTP_QUERY_STATUS_TEXT).value_or("");
  response_.Headers = QueryInfoText(l, request.Get(), HTTP_QUERY_RAW_HEADERS_CRLF).value_or("");
  // The content length, at least 1, divides the received count. Without the header it is 1, so the
  // first piece read already shows 100.
  const DWORD length =
      std::max<DWORD>(1, QueryInfoNumber(l, request.Get(), HTTP_QUERY_CONTENT_LENGTH).value_or(1));
  std::string received;
  char buffer[kPiece];
  for (;;) {
    DWORD read = 0;
    if (!l.InternetReadFile(request.Get(), buffer, kPiece, &read)) return Fail(LastInternetError());
    // A successful read of zero bytes marks the end of the body.
    if (read == 0) break;
    received.append(buffer, read);
    // Received bytes fill 50-100: with 2000 of 4000 bytes read, the value is 50 + 25 = 75.
    if (withProgress)
      NotifyState(
          TConnectionState::Sending,
          static_cast<int>(std::lround(
              50.0 + std::min(50.0, 50.0 * static_cast<double>(received.size()) / length))));
  }
  response_.RawBody = std::move(received);

  redirect.clear();
  // A 200 with a Refresh header (the standard query first, then the raw header name) becomes a
  // redirect: the status is set to 302, so ExecuteRequest follows RefreshTarget's address.
  if (response_.StatusCode == 200) {
    auto refresh = QueryInfoText(l, request.Get(), HTTP_QUERY_REFRESH);
    if (!refresh) refresh = QueryCustomHeader(l, request.Get(), "Refresh");
    if (refresh) {
      redirect = RefreshTarget(*refresh);
      response_.StatusCode = 302;
    }
  } else if (response_.StatusCode >= 301 && response_.StatusCode <= 303) {
    redirect = QueryInfoText(l, request.Get(), HTTP_QUERY_LOCATION).value_or("");
  }
  return true;
}

bool THTTPConnectionBase::ExecuteRequest(bool withProgress) {
  // Each call starts from an empty response. Fields, files and method are those of the last
  // SetRequest, and a redirect overwrites them.
  response_.Clear();
  if (!library_) return Fail(ERROR_MOD_NOT_FOUND, "Cannot find the \"wininet.dll\" library.");
  if (!connection_) return Fail(ERROR_INTERNET_INCORRECT_HANDLE_STATE);
  // Declared outside the loop, so a connection to another host outlives the SendOnce calls that
  // use it through target.
  TInternetHandle otherHost;  // the connection of a redirect to another host
  // The first hop goes over the main connection, with the login.
  TRequestTarget target{AsHandle(connection_), https_, true, target_.Host, port_};
  std::string path = currentPath_;
  for (int redirects = 0;; ++redirects) {
    std::string redirect;
    if (!SendOnce(target, path, withProgress, redirect)) return false;
    // After a Refresh on a 200, SendOnce has already set 302, so this test covers both cases.
    const bool redirected = response_.StatusCode >= 301 && response_.StatusCode <= 303;
    if (!redirected) break;
    if (redirect.empty()) break;  // a redirect without a target is the final answer
    // Checked only when another redirect is due; redirects counts the hops already followed.
    if (redirects == kMaxRedirects)
      return Fail(ERROR_HTTP_REDIRECT_FAILED, "More than " + std::to_string(kMaxRedirects) +
                                                  " redirects; the last to: " + redirect);
    // Every redirect is followed with GET and no fields or files; Method() reports hmGet
    // afterwards and the fields are gone.
    method_ = hmGet;
    fields_.clear();
    files_.clear();
    const TRequestPath next = SplitRequestPath(redirect);
    if (next.Absolute()) {
      // Only the scheme and host are parsed, with "/" as the path, to learn the redirect's host,
      // port and scheme.
      const TUrlParts parts = ParseUrl(next.Scheme + "://" + next.Host + "/");
      // Any scheme but http or https fails here instead of being sent over an HTTP connection.
      if (!EqualNoCase(next.Scheme, "http") && !EqualNoCase(next.Scheme, "https"))
        return Fail(ERROR_HTTP_REDIRECT_FAILED,
                    "The redirect leads to an address this engine "
                    "cannot request: " +
                        redirect);
      const bool https = IsHttps(parts);
      const unsigned port = EffectivePort(parts);
      if (parts.Host.empty())
        return Fail(ERROR_HTTP_REDIRECT_FAILED, "The redirect names no host: " + redirect);
      // Same host, port and scheme as the current target: the connection in use is kept.
      if (!EqualNoCase(parts.Host, target.Host) || port != target.Port || https != target.Https) {
        // Back to the host of the target address: the main connection serves again, with its
        // login.
        const bool home = EqualNoCase(parts.Host, target_.Host) && port == port_ && https == https_;
        if (home) {
          target = {AsHandle(connection_), https_, true, target_.Host, port_};
        } else {
          // Another host gets a connection from the same session, without user or password; held
          // in otherHost, it stays open for later hops.
          TInternetHandle connection(
              library_.get(),
              library_->InternetConnectA(
                  AsHandle(session_), parts.Host.c_str(), static_cast<INTERNET_PORT>(port), nullptr,
                  nullptr, INTERNET_SERVICE_HTTP,
                  INTERNET_FLAG_KEEP_CONNECTION | INTERNET_FLAG_NO_CACHE_WRITE, 0));
          if (!connection) return Fail(LastInternetError());
          otherHost = std::move(connection);
          target = {otherHost.Get(), https, false, parts.Host, port};
        }
      }
      // Absolute redirect: only the path within that host is kept.
      path = next.Directory + next.Page + next.Query;
    } else {
      // Relative redirect: a bare page keeps the directory of the path just requested, so
      // "/bt/login.php" redirected to "main.php" goes to "/bt/main.php".
      const std::string directory =
          next.Directory.empty() ? SplitRequestPath(path).Directory : next.Directory;
      path = directory + next.Page + next.Query;
    }
  }
  if (withProgress) NotifyState(TConnectionState::Sent, 0);
  // The charset and the flattened body are worked out once, for the final response only.
  response_.Utf8 = PageIsUtf8(response_.Headers, response_.RawBody);
  response_.Body = FlattenBody(response_.RawBody);
  return true;
}

bool THTTPConnectionBase::ResponseMatches(std::string_view page, std::string_view wanted,
                                          std::string_view unwanted) const {
  // Each empty argument skips its test, so empty page, wanted and unwanted accept any response.
  // The page must match in full, while the texts need only appear in the flattened body.
  if (!page.empty() && !EqualNoCase(page, response_.Page)) return false;
  if (!wanted.empty() && !Contains(response_.Body, wanted)) return false;
  if (!unwanted.empty()) return !Contains(response_.Body, unwanted);
  return true;
}

// Only the first field of that name is replaced; when there is none, the line is appended.
void THTTPConnectionBase::AddFieldReplacing(std::string_view name, std::string_view value) {
  const std::string line = std::string(name) + "=" + std::string(value);
  for (std::string& field : fields_) {
    if (SplitField(field).Name == name) {
      field = line;
      return;
    }
  }
  fields_.push_back(line);
}

void THTTPConnectionBase::AddInputField(std::string_view name) {
  // Nothing is added when the page has no input of that name; an input without a value attribute
  // adds the name with an empty value.
  if (const auto value = InputValue(response_.Body, name, response_.Utf8)) AddField(name, *value);
}

void THTTPConnectionBase::AddTextAreaField(std::string_view name) {
  // Both bodies are passed so that the value keeps the raw body's line breaks.
  if (const auto value = TextAreaValue(response_.Body, response_.RawBody, name, response_.Utf8))
    AddField(name, *value);
}

void THTTPConnectionBase::AddSelectedField(std::string_view name) {
  // A selected option wins; with no such select, or nothing selected, an input of the same name is
  // tried.
  if (const auto value = SelectedOptionValue(response_.Body, name, response_.Utf8))
    AddField(name, *value);
  else
    AddInputField(name);
}

void THTTPConnectionBase::AddSelectedFieldIfSet(std::string_view name) {
  // Same as AddSelectedField, except that a selected option with an empty value adds nothing.
  if (const auto value = SelectedOptionValue(response_.Body, name, response_.Utf8)) {
    if (!value->empty()) AddField(name, *value);
  } else {
    AddInputField(name);
  }
}

void THTTPConnectionBase::AddOptionField(std::string_view name, std::string_view text) {
  // Nothing is added when no option's text matches and none is selected.
  if (const auto value = OptionValueByText(response_.Body, name, text, response_.Utf8))
    AddField(name, *value);
}

void THTTPConnectionBase::AddCustomFields(const std::vector<std::string>& lines) {
  // The last four lines are never used: 6 lines apply the first 2, and 4 or fewer apply none.
  const std::size_t count = lines.size() > 4 ? lines.size() - 4 : 0;
  for (std::size_t i = 0; i < count; ++i) {
    const TFormField field = SplitField(lines[i]);
    AddFieldReplacing(field.Name, field.Value);
  }
}

bool THTTPConnectionBase::BumpSummaryCounter(std::string_view name) {
  // A page without that input gives "", which BumpedSummary returns as it is, so an empty field is
  // added; a title without a " - N]" counter is added unchanged.
  const std::string title = InputValue(response_.Body, name, response_.Utf8).value_or("");
  const auto bumped = BumpedSummary(title);
  if (!bumped) return false;
  AddField(name, *bumped);
  return true;
}

THTTPConnection::THTTPConnection(std::string_view target, std::string_view proxy,
                                 ISendProgress* progress, unsigned timeoutMs)
    : THTTPConnectionBase(target, proxy, timeoutMs), progress_(progress) {}

THTTPConnection::~THTTPConnection() {
  // A destructor must not throw. When CloseConnection throws it has already forgotten the handles,
  // so the base destructor does not close them again.
  try {
    CloseConnection();
  } catch (const EHTTPConnectionError&) {
    // A connection that cannot be closed is released by the base anyway.
  }
}

void THTTPConnection::NotifyState(TConnectionState state, int value) {
  if (!progress_) return;
  // The progress text of each state, in the states' order.
  static constexpr TTextId kTexts[] = {TTextId::Connecting,     TTextId::Connected,
                                       TTextId::LoggingIn,      TTextId::SelectingProject,
                                       TTextId::Searching,      TTextId::Modifying,
                                       TTextId::SendingMessage, TTextId::MessageSent,
                                       TTextId::Disconnecting,  TTextId::Disconnected};
  // kTexts lists the ten states in the enum's order, so the state's value indexes it; a value
  // outside that range shows nothing.
  const int index = static_cast<int>(state);
  if (index < 0 || index >= static_cast<int>(std::size(kTexts))) return;
  progress_->ShowText(kTexts[index]);
  // Opening restarts the bar at 5.
  if (state == TConnectionState::Connecting) {
    progress_->ResetBar();
    progress_->SetBar(5);
  } else if (state == TConnectionState::Sending) {
    // Sending's 0-100 value maps onto 35-100: a value of 50 gives lround(67.5) = 68.
    progress_->SetBar(static_cast<int>(std::lround(value / 100.0 * 65 + 35)));
  } else if (index >= static_cast<int>(TConnectionState::Sent)) {
    progress_->SetBar(100);
  }
}
