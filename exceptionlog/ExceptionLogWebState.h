// What the web answer reads of the web program's state (ExceptionLogWeb.h
// has the rest): the request a thread is serving, the mark that keeps the
// engine's own page out of the record, and the standard output through the
// capture.
#pragma once

#include <windows.h>
#include <httpext.h>

#include <cstdint>
#include <optional>
#include <string>

struct TIsapiRequest {
  EXTENSION_CONTROL_BLOCK* Block;
};
// The request the ISAPI module's thread `threadId` is serving, while its
// extension entry has not returned.
std::optional<TIsapiRequest> IsapiRequestOf(std::uint32_t threadId);

// While it lives, what the program sends is the engine's own page: not
// recorded as the last page.
class TOwnPageScope {
 public:
  TOwnPageScope();
  ~TOwnPageScope();
  TOwnPageScope(const TOwnPageScope&) = delete;
  TOwnPageScope& operator=(const TOwnPageScope&) = delete;
};

void KeepWebErrorPage(const std::string& page);
// A write to the standard output handle that passes the capture.
BOOL WriteStandardOutput(const void* buffer, DWORD count, DWORD& written);
