// An ISAPI extension that carries the engine, for tools/isapi_server:
//   /two      sends its page in two WriteClient calls;
//   /last     answers with the last web page the engine recorded;
//   /handled  raises an exception with a hostile message and catches it
//             itself (the engine reports caught exceptions here, and
//             answers the request with its error page);
//   /outside  has a thread of its own raise and catch that exception while
//             the request waits for it, then answers "done";
//   /fault    writes through a pointer to nowhere.
// VIPC_UPLOAD_PORT=<port> sends the reports to an upload peer.
#include <windows.h>
#include <httpext.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "core/ECoreModules.h"
#include "delivery/run/EDelivery.h"
#include "exceptionlog/EngineStartup.h"
#include "exceptionlog/ExceptionLogWeb.h"
#include "platform/runtime/Exception.h"

namespace {

TEngineContext engine;

class EHostileRequest : public Exception {
 public:
  using Exception::Exception;
};

// VIPC_UPLOAD_PORT=<port> sends the reports to http://127.0.0.1:<port>/upload.
void SendReportsToUploadPeer() {
  char port[16] = {};
  if (!GetEnvironmentVariableA("VIPC_UPLOAD_PORT", port, sizeof port)) return;
  TDovaroModuleOptionsEx& options = CurrentZuderaDodOptions();
  options.SetWebDelivery(1);
  options.SetWebAddress("http://127.0.0.1/upload");
  options.SetWebServerPort(static_cast<std::uint32_t>(std::atoi(port)));
  options.Publish();  // the delivery reads the options back from the module's area
}

void SendHeader(EXTENSION_CONTROL_BLOCK* block, const char* status, const char* header) {
  DWORD size = static_cast<DWORD>(std::string(header).size());
  block->ServerSupportFunction(block->ConnID, HSE_REQ_SEND_RESPONSE_HEADER,
                               const_cast<char*>(status), &size,
                               reinterpret_cast<LPDWORD>(const_cast<char*>(header)));
}

void Write(EXTENSION_CONTROL_BLOCK* block, std::string text) {
  DWORD size = static_cast<DWORD>(text.size());
  block->WriteClient(block->ConnID, text.data(), &size, HSE_IO_SYNC);
}

[[gnu::noinline]] void RaiseHostile() {
  throw EHostileRequest("<script>alert('x')</script> & \"quoted\"");
}

}  // namespace

extern "C" {

BOOL WINAPI GetExtensionVersion(HSE_VERSION_INFO* version) {
  version->dwExtensionVersion = MAKELONG(0, 8);
  lstrcpynA(version->lpszExtensionDesc, "engine test extension", HSE_MAX_EXT_DLL_NAME_LEN);
  return TRUE;
}

DWORD WINAPI HttpExtensionProc(EXTENSION_CONTROL_BLOCK* block) {
  const std::string path = block->lpszPathInfo ? block->lpszPathInfo : "";
  if (path == "/two") {
    SendHeader(block, "200 OK", "Content-Type: text/html\r\n\r\n");
    Write(block, "<p>first piece</p>");
    Write(block, "<p>second piece</p>");
  } else if (path == "/last") {
    const std::string last = LastWebPage();
    SendHeader(block, "200 OK", "Content-Type: text/plain\r\n\r\n");
    Write(block, last);
  } else if (path == "/handled") {
    try {
      RaiseHostile();
    } catch (...) {
      // Handled here; the engine has answered the request meanwhile.
    }
  } else if (path == "/outside") {
    std::thread([] {
      try {
        RaiseHostile();
      } catch (...) {
      }
    }).join();
    SendHeader(block, "200 OK", "Content-Type: text/plain\r\n\r\n");
    Write(block, "done");
  } else if (path == "/fault") {
    *static_cast<volatile int*>(nullptr) = 1;
  } else {
    SendHeader(block, "404 Not Found", "Content-Type: text/plain\r\n\r\n");
  }
  return HSE_STATUS_SUCCESS;
}

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    StartEngineUnits(engine, StartDelivery);
    SendReportsToUploadPeer();
  }
  if (reason == DLL_THREAD_DETACH) EngineThreadEnds();
  if (reason == DLL_PROCESS_DETACH) EndEngineUnits();
  return TRUE;
}

}  // extern "C"
