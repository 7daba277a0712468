// A small stand-in for a web server that runs ISAPI extensions:
//   isapi_server.exe <extension DLL> <port file> [requests]
// It loads the extension, asks its version, listens on a free loopback port
// (written into the port file once it listens), and serves each HTTP
// request on a thread of its own through the extension's HttpExtensionProc
// with an extension control block: the header the extension sends through
// ServerSupportFunction (HSE_REQ_SEND_RESPONSE_HEADER) becomes the status
// line and headers, WriteClient writes the body, and the connection closes
// when the entry returns. With a number of requests, it ends once it has
// served that many.
#include <winsock2.h>
#include <windows.h>
#include <httpext.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

namespace {

using TGetExtensionVersion = BOOL(WINAPI*)(HSE_VERSION_INFO*);
using THttpExtensionProc = DWORD(WINAPI*)(EXTENSION_CONTROL_BLOCK*);

THttpExtensionProc extensionProc = nullptr;

// One request: its control block first, so the connection handle (the
// block's address) leads back to it.
struct TConnection {
  EXTENSION_CONTROL_BLOCK Block{};
  SOCKET Socket = INVALID_SOCKET;
  std::string Method, Query, Path, Body, ContentType;
};

TConnection& ConnectionOf(HCONN connection) {
  return *static_cast<TConnection*>(connection);
}

bool SendAll(SOCKET socket, const char* data, std::size_t size) {
  while (size > 0) {
    const int sent = send(socket, data, static_cast<int>(size), 0);
    if (sent <= 0) return false;
    data += sent;
    size -= static_cast<std::size_t>(sent);
  }
  return true;
}

BOOL WINAPI GetServerVariable(HCONN connection, LPSTR name, LPVOID buffer, LPDWORD size) {
  TConnection& c = ConnectionOf(connection);
  std::string value;
  if (name && std::string(name) == "REQUEST_METHOD")
    value = c.Method;
  else if (name && std::string(name) == "QUERY_STRING")
    value = c.Query;
  else if (name && std::string(name) == "PATH_INFO")
    value = c.Path;
  else {
    SetLastError(ERROR_INVALID_INDEX);
    return FALSE;
  }
  if (!size || *size < value.size() + 1) {
    if (size) *size = static_cast<DWORD>(value.size() + 1);
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(buffer, value.c_str(), value.size() + 1);
  *size = static_cast<DWORD>(value.size() + 1);
  return TRUE;
}

BOOL WINAPI WriteClient(HCONN connection, LPVOID buffer, LPDWORD bytes, DWORD) {
  if (!buffer || !bytes) return FALSE;
  return SendAll(ConnectionOf(connection).Socket, static_cast<const char*>(buffer), *bytes);
}

BOOL WINAPI ReadClient(HCONN, LPVOID, LPDWORD size) {
  if (size) *size = 0;
  return TRUE;
}

BOOL WINAPI ServerSupportFunction(HCONN connection, DWORD request, LPVOID buffer, LPDWORD,
                                  LPDWORD dataType) {
  if (request != HSE_REQ_SEND_RESPONSE_HEADER) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const char* status = buffer ? static_cast<const char*>(buffer) : "200 OK";
  const char* header = dataType ? reinterpret_cast<const char*>(dataType) : "\r\n";
  const std::string head =
      "HTTP/1.1 " + std::string(status) + "\r\nConnection: close\r\n" + std::string(header);
  return SendAll(ConnectionOf(connection).Socket, head.data(), head.size());
}

// The request line, the headers and a body of Content-Length bytes.
bool ReadRequest(TConnection& c) {
  std::string data;
  char chunk[4096];
  std::size_t end;
  while ((end = data.find("\r\n\r\n")) == std::string::npos) {
    const int got = recv(c.Socket, chunk, sizeof chunk, 0);
    if (got <= 0) return false;
    data.append(chunk, static_cast<std::size_t>(got));
  }
  const std::string head = data.substr(0, end);
  c.Body = data.substr(end + 4);
  const std::size_t space = head.find(' ');
  const std::size_t space2 = head.find(' ', space + 1);
  if (space == std::string::npos || space2 == std::string::npos) return false;
  c.Method = head.substr(0, space);
  const std::string target = head.substr(space + 1, space2 - space - 1);
  const std::size_t question = target.find('?');
  c.Path = target.substr(0, question);
  c.Query = question == std::string::npos ? std::string() : target.substr(question + 1);
  std::size_t length = 0;
  for (std::size_t line = head.find("\r\n"); line != std::string::npos;
       line = head.find("\r\n", line + 2)) {
    const std::string field = head.substr(line + 2, head.find("\r\n", line + 2) - line - 2);
    if (_strnicmp(field.c_str(), "Content-Length:", 15) == 0) length = std::stoul(field.substr(15));
    if (_strnicmp(field.c_str(), "Content-Type:", 13) == 0) c.ContentType = field.substr(13);
  }
  while (c.Body.size() < length) {
    const int got = recv(c.Socket, chunk, sizeof chunk, 0);
    if (got <= 0) return false;
    c.Body.append(chunk, static_cast<std::size_t>(got));
  }
  return true;
}

void Serve(SOCKET socket) {
  auto c = std::make_unique<TConnection>();
  c->Socket = socket;
  if (ReadRequest(*c)) {
    EXTENSION_CONTROL_BLOCK& b = c->Block;
    b.cbSize = sizeof b;
    b.dwVersion = MAKELONG(0, 8);
    b.ConnID = c.get();
    b.lpszMethod = c->Method.data();
    b.lpszQueryString = c->Query.data();
    b.lpszPathInfo = c->Path.data();
    b.lpszPathTranslated = c->Path.data();
    b.cbTotalBytes = static_cast<DWORD>(c->Body.size());
    b.cbAvailable = b.cbTotalBytes;
    b.lpbData = reinterpret_cast<LPBYTE>(c->Body.data());
    b.lpszContentType = c->ContentType.data();
    b.GetServerVariable = &GetServerVariable;
    b.WriteClient = &WriteClient;
    b.ReadClient = &ReadClient;
    b.ServerSupportFunction = &ServerSupportFunction;
    extensionProc(&b);
  }
  shutdown(socket, SD_SEND);
  closesocket(socket);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: isapi_server <extension DLL> <port file> [requests]\n");
    return 2;
  }
  const HMODULE extension = LoadLibraryA(argv[1]);
  if (!extension) return 3;
  const auto version = reinterpret_cast<TGetExtensionVersion>(
      reinterpret_cast<void*>(GetProcAddress(extension, "GetExtensionVersion")));
  extensionProc = reinterpret_cast<THttpExtensionProc>(
      reinterpret_cast<void*>(GetProcAddress(extension, "HttpExtensionProc")));
  HSE_VERSION_INFO info{};
  if (!version || !extensionProc || !version(&info)) return 4;
  WSADATA wsa;
  if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0) return 5;
  const SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int size = sizeof address;
  if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener, 16) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    return 6;
  }
  {
    // Written whole under another name, then renamed: a reader sees the
    // port file only complete.
    const std::string file = argv[2];
    std::ofstream(file + ".part", std::ios::binary) << ntohs(address.sin_port) << "\n";
    MoveFileExA((file + ".part").c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING);
  }
  const long requests = argc > 3 ? std::atol(argv[3]) : 0;
  for (long served = 0; requests == 0 || served < requests; ++served) {
    const SOCKET client = accept(listener, nullptr, nullptr);
    if (client == INVALID_SOCKET) break;
    if (requests != 0) {
      Serve(client);  // one at a time, so the last one is over at the end
    } else {
      std::thread(Serve, client).detach();
    }
  }
  return 0;
}
