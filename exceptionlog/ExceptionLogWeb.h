// Web programs: which kind of web program the process is, the last page it
// sent its client (recorded by the captures of its output), and the engine's
// answer to an exception through the web: the error page and its headers,
// written the way the kind of program answers.
//
// The captures run on whatever thread the program writes from; they take the
// page lock only by trying (bounded), so a thread the handling paused while
// it held the lock never stops the handling, it only leaves a page
// unrecorded.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/ECoreOptionsEx.h"
#include "platform/memory/MemoryReader.h"

enum class TWebProgramKind { kNone, kIsapi, kCgi, kWinCgi };

struct TWebProgram {
  TWebProgramKind Kind = TWebProgramKind::kNone;
  std::string OutputFile;  // a WinCGI program's output file
};

// The program's arguments as the runtime splits its command line: blanks
// separate them, double quotes group blanks into one and are dropped.
std::vector<std::string> CommandLineArguments(std::string_view commandLine);
// A WinCGI program's output file: the first argument names its INI file,
// the third (else the INI file's "Output File" of [System]) the output
// file. Nothing when a rule of WinCGI fails.
std::optional<std::string> WinCgiOutputFile(const std::vector<std::string>& arguments);
// The main program's image is a console program.
bool IsConsoleProgram();
// What the process is for the module that carries the engine.
TWebProgram DetectWebProgram(void* module);

// Decides the kind of program at activation and, in a web program, puts the
// captures of its output in place (the module's "HttpExtensionProc", the
// standard output writes of a CGI program). `pageFileName` is the page file
// when the module's options send the last web page, else empty.
// Without `captures` only the kind is decided.
void StartWebProgram(void* module, const std::string& pageFileName, bool captures);
void StopWebProgram() noexcept;
// Makes the web state now (see PrepareEngineStatics).
void PrepareWebProgramState() noexcept;
const TWebProgram& CurrentWebProgram();
bool IsWebProgram();

// The page file: the temporary folder's "LastHTMLPage.html" when
// SendLastWebPage is set, else empty.
std::string WebPageFileName(const TDovaroModuleOptions& options);
// At each processed exception: in a CGI program the last page is read back
// from the page file first; the report page becomes the last page. Returns
// the report page.
std::string TakeReportPage(const TDovaroModuleOptions& options);
// `page` saved as `fileName`, as text lines with CR LF ends. False when it
// could not be written.
bool SaveWebPageFile(const std::string& fileName, std::string_view page);
// The last page the program sent (what the captures recorded).
std::string LastWebPage();

// The answer to the exception: text 4, a blank line and `content` as the
// error page, written to the client. False (with its eeShowError warning)
// when it could not be written or the process is no web program.
// `requestThread` is the thread whose request is answered (an ISAPI module).
bool SendWebErrorPage(const TDovaroModuleOptions& options, const std::string& content,
                      TAddress address, std::uint32_t requestThread);
// The page and its header text, written the way this kind of program answers.
bool WriteWebResponse(const std::string& page, TAddress address, std::uint32_t requestThread);
// The last error page the engine built (empty before the first).
std::string WebErrorPage();
