/*
 * Wraps the sockets library, looking each function up by name at each call. The three libraries
 * load once, at the first look-up, through a function-local static, and are never freed. Chosen
 * prefers ws2_32, then wsock32, then mswsock. A process-wide atomic flag turns StartSockets and
 * EndSockets into no-ops when the library is already in the asked state.
 */
#include "delivery/mail/EWinSock.h"

#include <winsock2.h>

#include <array>
#include <atomic>

#include "delivery/mail/ESocketsErrors.h"
#include "platform/runtime/SystemErrors.h"

namespace {

constexpr WORD kVersion11 = MAKEWORD(1, 1);
constexpr int kLongestHostName = 250;

// Loaded at the first look-up and kept for the life of the process: other
// threads may still hold functions taken from them.
struct TWinSockLibraries {
  HMODULE WSock32 = LoadLibraryA("wsock32.dll");
  HMODULE Ws2_32 = LoadLibraryA("ws2_32.dll");
  HMODULE MsWSock = LoadLibraryA("mswsock.dll");

  HMODULE Chosen() const {
    if (Ws2_32) return Ws2_32;
    if (WSock32) return WSock32;
    return MsWSock;
  }
};

const TWinSockLibraries& Libraries() {
  static const TWinSockLibraries libraries;
  return libraries;
}

std::atomic<bool> started{false};

}  // namespace

TWinSockProcedure WinSockProcedure(const char* name) {
  const HMODULE library = Libraries().Chosen();
  const auto procedure =
      library ? reinterpret_cast<TWinSockProcedure>(GetProcAddress(library, name)) : nullptr;
  if (!procedure) throw EDovaroFuncNotFoundError(FuncNotFoundText(name));
  return procedure;
}

void StartSockets() {
  if (started) return;
  using TStartup = int(WINAPI*)(WORD, LPWSADATA);
  WSADATA data{};
  const int result = WinSockFunction<TStartup>("WSAStartup")(kVersion11, &data);
  if (result != 0) {
    throw EDovaroWinSockError("Cannot start WinSock: \"" + WinSockErrorText(result) + "\".");
  }
  // The flag is set only after a successful WSAStartup, so a refused start can be tried again.
  started = true;
}

void EndSockets() {
  if (!started) return;
  // The flag is cleared before WSACleanup, so it stays off even when the cleanup is refused.
  started = false;
  using TCleanup = int(WINAPI*)();
  if (WinSockFunction<TCleanup>("WSACleanup")() != 0) {
    throw EDovaroWinSockError("Cannot end WinSock: \"" + LastWinSockErrorText() + "\".");
  }
}

bool SocketsStarted() {
  return started;
}

std::string WinSockErrorText(int code) {
  std::string text = SysErrorMessage(static_cast<unsigned long>(code));
  // An empty system message becomes "error <code>", for example "error 10061".
  return text.empty() ? "error " + std::to_string(code) : text;
}

std::string LastWinSockErrorText() {
  using TGetLastError = int(WINAPI*)();
  return WinSockErrorText(WinSockFunction<TGetLastError>("WSAGetLastError")());
}

std::string LocalHostName() {
  using TGetHostName = int(WINAPI*)(char*, int);
  std::array<char, kLongestHostName + 1> name{};
  // The buffer is zero-filled and one longer than the length passed, so the name stays terminated.
  // A failed call gives an empty name.
  if (WinSockFunction<TGetHostName>("gethostname")(name.data(), kLongestHostName) != 0) return {};
  return name.data();
}
