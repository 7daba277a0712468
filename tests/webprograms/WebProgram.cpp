// A web program that carries the engine, built twice: as a console program
// a web server starts as CGI, and as a windowed program started as WinCGI
// (web_wincgi_program.exe <INI file> <content file> <output file>).
//   QUERY_STRING=page   sends a page of its own and ends;
//   anything else       writes through a pointer to nowhere.
// VIPC_UPLOAD_PORT=<port> sends the report to http://127.0.0.1:<port>/upload.
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/ECoreModules.h"
#include "delivery/run/EDelivery.h"
#include "exceptionlog/EngineStartup.h"

namespace {

TEngineContext engine;

// The page this program sends when it does not fault.
constexpr char kOwnPage[] =
    "Content-Type: text/html\r\n\r\n"
    "<html><body>\n<p>The program's own page</p>\n</body></html>";

void SendReportsToUploadPeer() {
  const char* port = std::getenv("VIPC_UPLOAD_PORT");
  if (!port || !*port) return;
  TDovaroModuleOptionsEx& options = CurrentZuderaDodOptions();
  options.SetWebDelivery(1);
  options.SetWebAddress("http://127.0.0.1/upload");
  options.SetWebServerPort(static_cast<std::uint32_t>(std::atoi(port)));
  options.Publish();  // the delivery reads the options back from the module's area
}

}  // namespace

int main() {
  StartEngineUnits(engine, StartDelivery);
  SendReportsToUploadPeer();
  const char* query = std::getenv("QUERY_STRING");
  if (query && std::string(query) == "page") {
    _setmode(_fileno(stdout), _O_BINARY);  // the page's bytes as they are
    std::fwrite(kOwnPage, 1, sizeof kOwnPage - 1, stdout);
    std::fflush(stdout);
    EndEngineUnits();
    return 0;
  }
  *static_cast<volatile int*>(nullptr) = 1;
  return 1;
}
