// Which program is a WinCGI program, rule by rule, with real files; and a
// WinCGI program that faults writes its answer into the output file.
#include <gtest/gtest.h>
#include <winsock2.h>
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "exceptionlog/ExceptionLogWeb.h"
#include "tests/deliveryrun/DebugOutput.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FileWatch.h"
#include "tests/support/TempFolder.h"

namespace {

// The size limit for the INI file: a file of exactly this many bytes is accepted, and one byte
// more is refused.
constexpr std::size_t kIniLimit = 102400;

// An empty argument leaves its key out entirely. "No Request Method" and "no Output File" are
// therefore different cases from an empty value, which empty-method.ini writes by hand.
std::string IniText(const std::string& requestMethod, const std::string& outputFile) {
  std::string text = "[CGI]\r\n";
  if (!requestMethod.empty()) text += "Request Method=" + requestMethod + "\r\n";
  text += "[System]\r\n";
  if (!outputFile.empty()) text += "Output File=" + outputFile + "\r\n";
  return text;
}

// The INI text padded with a comment line to exactly `size` bytes.
std::string PaddedTo(std::string text, std::size_t size) {
  // Adds a ";" comment line of x's so the total equals size. Text of 20 bytes padded to 30 becomes
  // 21 after ";", gets 30 - 21 - 2 = 7 x's, then CR LF makes 30. size must exceed the text by at
  // least three bytes.
  text += ";";
  text.append(size - text.size() - 2, 'x');
  return text + "\r\n";
}

// Arguments builds the argument list from the temp folder; WinCgi says whether WinCgiOutputFile is
// expected to find an output file for it.
struct TWinCgiCase {
  const char* Name;
  std::function<std::vector<std::string>(const std::string& folder)> Arguments;
  bool WinCgi;
};

// Runs `commandLine` (a program beside this one) with `output` as its
// standard output and waits for its end; its debugger output.
std::vector<std::string> WarningsOfRun(const std::string& commandLine, HANDLE output) {
  // Created before the child starts, so the capture covers the child's debugger output from its
  // first line. Stop is later given the child's process id.
  TDebugOutput debug;
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  // With STARTF_USESTDHANDLES and handle inheritance enabled in CreateProcessA, the child uses
  // output as its standard output; that handle must be inheritable.
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = output;
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION process{};
  // CreateProcessA may write into the command line buffer, so it gets a mutable string rather than
  // a literal.
  std::string line = ProgramFolder() + commandLine;
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                      &process)) {
    return {"cannot start " + commandLine};
  }
  // Waits at most 300000 ms. After a timeout the handles are closed and the debugger output is
  // read anyway.
  WaitForSingleObject(process.hProcess, 300000);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  std::vector<std::string> warnings;
  for (const std::string& text : debug.Stop(process.dwProcessId))
    if (text.starts_with("[WARNING]")) warnings.push_back(text);
  return warnings;
}

}  // namespace

TEST(WebAnswer, FailedAnswersAreShowErrorWarnings) {
  TempFolder temp;
  // A CGI program whose standard output cannot be written.
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, &inherit, 0));
  // The child inherits this process's environment, so REQUEST_METHOD makes it run as a CGI
  // program. It is cleared right after the run so later tests do not inherit it.
  SetEnvironmentVariableA("REQUEST_METHOD", "GET");
  // The read end of the pipe becomes the child's standard output, so every write the child makes
  // to it fails.
  const std::vector<std::string> cgi = WarningsOfRun("web_cgi_program.exe", readEnd);
  SetEnvironmentVariableA("REQUEST_METHOD", nullptr);
  CloseHandle(readEnd);
  CloseHandle(writeEnd);
  // Exactly one warning is expected: the failed answer reports once.
  ASSERT_EQ(cgi.size(), 1u);
  EXPECT_TRUE(cgi[0].starts_with("[WARNING] - Code: eeShowError - Address: ")) << cgi[0];
  EXPECT_TRUE(cgi[0].ends_with(" - Message: \"CGI: Cannot write in the ouput file.\"")) << cgi[0];

  // A WinCGI program whose output file another process holds.
  const std::string ini = temp.Path() + "request.ini";
  const std::string output = temp.Path() + "answer.out";
  WriteFileBytes(ini, IniText("GET", ""));
  WriteFileBytes(output, "");
  // Opened with share mode 0, so the child cannot open the output file while this handle is held.
  const HANDLE held = CreateFileA(output.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const std::vector<std::string> wincgi =
      WarningsOfRun("web_wincgi_program.exe " + QuoteArgument(ini) + " c " + QuoteArgument(output),
                    GetStdHandle(STD_OUTPUT_HANDLE));
  CloseHandle(held);
  ASSERT_EQ(wincgi.size(), 1u);
  EXPECT_TRUE(wincgi[0].starts_with("[WARNING] - Code: eeShowError - Address: ")) << wincgi[0];
  EXPECT_NE(wincgi[0].find(" - Message: \"[WinCGI] "), std::string::npos) << wincgi[0];
  // Nothing may reach the held output file.
  EXPECT_EQ(ReadFileBytes(output), "");
}

// An exception raised while no request is served on its thread is not
// answered: the warning says the request block is missing, and the request
// that was waiting gets its own page.
TEST(WebAnswer, ExceptionOutsideARequestHasNoRequestBlock) {
  TempFolder temp;
  const std::string portFile = temp.Path() + "isapi.port";
  TDebugOutput debug;
  // The server writes its port into portFile. FileOnceItHolds waits up to 300000 ms for the file
  // to become non-empty and yields its text.
  RunningChild server("isapi_server.exe web_isapi_extension.dll " + QuoteArgument(portFile) + " 1");
  const auto port = FileOnceItHolds(
      portFile, [](const std::string& text) { return !text.empty(); }, 300000);
  ASSERT_TRUE(port);
  WSADATA wsa;
  ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &wsa), 0);
  const SOCKET client = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<u_short>(std::stoi(*port)));
  ASSERT_EQ(connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  const std::string request = "GET /outside HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  send(client, request.data(), static_cast<int>(request.size()), 0);
  std::string response;
  char chunk[4096];
  // Reads until the server closes the connection or recv fails. The response is complete only if
  // the server closes after answering.
  for (int got; (got = recv(client, chunk, sizeof chunk, 0)) > 0;) response.append(chunk, got);
  closesocket(client);
  WSACleanup();
  EXPECT_TRUE(response.starts_with("HTTP/1.1 200 OK\r\n")) << response;
  // The body must be the extension's own "done", not the engine's error page, so the exception on
  // the other thread did not answer this request.
  EXPECT_TRUE(response.ends_with("\r\n\r\ndone")) << response;
  const ChildOutcome outcome = server.Finish(300000);
  ASSERT_FALSE(outcome.timedOut);
  std::vector<std::string> warnings;
  for (const std::string& text : debug.Stop(server.ProcessId()))
    if (text.starts_with("[WARNING]")) warnings.push_back(text);
  // The one warning must name the missing request block, the ServerECB that the other thread did
  // not have.
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_TRUE(warnings[0].starts_with("[WARNING] - Code: eeShowError - Address: ")) << warnings[0];
  EXPECT_TRUE(warnings[0].ends_with(" - Message: \"ISAPI: ServerECB = nil\"")) << warnings[0];
}

TEST(WinCgiProgram, EveryRuleOfTheIniFile) {
  TempFolder temp;
  const std::string& folder = temp.Path();
  const std::string output = folder + "answer.out";
  WriteFileBytes(output, "");
  WriteFileBytes(folder + "get.ini", IniText("GET", ""));
  WriteFileBytes(folder + "named.ini", IniText("POST", output));
  WriteFileBytes(folder + "no-method.ini", IniText("", output));
  // Written by hand because IniText leaves out an empty Request Method instead of writing the key.
  WriteFileBytes(folder + "empty-method.ini", "[CGI]\r\nRequest Method=\r\n");
  WriteFileBytes(folder + "limit.ini", PaddedTo(IniText("GET", ""), kIniLimit));
  WriteFileBytes(folder + "over.ini", PaddedTo(IniText("GET", ""), kIniLimit + 1));
  WriteFileBytes(folder + "a*b.ini", IniText("GET", ""));
  // Turns each brace list into a std::vector<std::string>, so every case lambda has a deducible
  // return type.
  const auto args = [](std::vector<std::string> a) { return a; };
  const TWinCgiCase cases[] = {
      {"output file as third argument",
       [&](const std::string& f) {
         return args({"p", f + "get.ini", "c", output});
       },
       true},
      {"output file from the INI file when the third argument is empty",
       [&](const std::string& f) {
         return args({"p", f + "named.ini", "c", ""});
       },
       true},
      {"output file from the INI file without a third argument",
       [&](const std::string& f) {
         // With only two arguments, the output file is taken from the INI file's Output File key.
         return args({"p", f + "named.ini"});
       },
       true},
      {"an INI file of exactly 102400 bytes",
       [&](const std::string& f) {
         return args({"p", f + "limit.ini", "c", output});
       },
       true},
      {"no argument", [&](const std::string&) { return args({"p"}); }, false},
      {"the INI file is missing",
       [&](const std::string& f) {
         return args({"p", f + "none.ini", "c", output});
       },
       false},
      {"\"*\" in the name",
       [&](const std::string& f) {
         return args({"p", f + "a*b.ini", "c", output});
       },
       false},
      {"\"?\" in the name",
       [&](const std::string& f) {
         // No file is written under this name; the case rests on the "?" alone.
         return args({"p", f + "get?.ini", "c", output});
       },
       false},
      {"over 102400 bytes",
       [&](const std::string& f) {
         return args({"p", f + "over.ini", "c", output});
       },
       false},
      {"no \"Request Method\"",
       [&](const std::string& f) {
         return args({"p", f + "no-method.ini", "c", output});
       },
       false},
      {"an empty \"Request Method\"",
       [&](const std::string& f) {
         return args({"p", f + "empty-method.ini", "c", output});
       },
       false},
      {"no output file named",
       [&](const std::string& f) {
         // get.ini names no output file and the third argument is empty, so there is no output
         // file at all.
         return args({"p", f + "get.ini", "c", ""});
       },
       false},
      {"the output file does not exist",
       [&](const std::string& f) {
         // The named output file must already exist; one that is absent makes the program not a
         // WinCGI program.
         return args({"p", f + "get.ini", "c", f + "none.out"});
       },
       false},
  };
  for (const TWinCgiCase& row : cases) {
    SCOPED_TRACE(row.Name);
    const auto outputFile = WinCgiOutputFile(row.Arguments(folder));
    EXPECT_EQ(outputFile.has_value(), row.WinCgi);
    // The path is compared only when a file is both found and expected, so a wrong found/not-found
    // state is reported once, by the line above.
    if (outputFile && row.WinCgi) {
      EXPECT_EQ(*outputFile, output);
    }
  }
}

TEST(WinCgiProgram, AnIniFileLockedByAnotherIsNoRequest) {
  TempFolder temp;
  const std::string ini = temp.Path() + "get.ini";
  const std::string output = temp.Path() + "answer.out";
  WriteFileBytes(ini, IniText("GET", output));
  WriteFileBytes(output, "");
  // A baseline: the same file is accepted while unlocked, so the refusal below comes from the
  // exclusive handle alone.
  ASSERT_TRUE(WinCgiOutputFile({"p", ini}));
  const HANDLE locked = CreateFileA(ini.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(locked, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(WinCgiOutputFile({"p", ini}));
  CloseHandle(locked);
}

TEST(WinCgiProgram, CommandLineSplitAsTheRuntimeSplitsIt) {
  // Runs of spaces separate arguments like one space, quotes group a path containing a space, and
  // "" yields an empty argument.
  EXPECT_EQ(CommandLineArguments("prog.exe  \"C:\\a b\\x.ini\" c \"\" out"),
            (std::vector<std::string>{"prog.exe", "C:\\a b\\x.ini", "c", "", "out"}));
  // A line of only whitespace yields no arguments at all.
  EXPECT_EQ(CommandLineArguments("  "), std::vector<std::string>{});
}

TEST(WinCgiProgram, FaultWritesHeaderTextAndPageIntoTheOutputFile) {
  TempFolder temp;
  const std::string ini = temp.Path() + "request.ini";
  const std::string output = temp.Path() + "answer.out";
  WriteFileBytes(ini, IniText("GET", ""));
  WriteFileBytes(output, "");
  // content.in is never created; the program is still expected to fault and answer.
  const ChildOutcome outcome =
      RunChild("web_wincgi_program.exe " + QuoteArgument(ini) + " " +
                   QuoteArgument(temp.Path() + "content.in") + " " + QuoteArgument(output),
               300000);
  ASSERT_FALSE(outcome.timedOut);
  // 0xC0000005 is the Windows access-violation status, from the write through the null pointer.
  EXPECT_EQ(outcome.exitCode, 0xC0000005u);
  const std::string answer = ReadFileBytes(output);
  const std::string lead = "Status: 200 Error\r\nContent-Type: text/html\r\nContent-Length: ";
  ASSERT_EQ(answer.substr(0, lead.size()), lead);
  const std::size_t lengthEnd = answer.find("\r\n", lead.size());
  // Content-Length is read from just after the lead up to the next CR LF.
  const std::size_t length = std::stoul(answer.substr(lead.size(), lengthEnd - lead.size()));
  // The body starts 12 bytes after the start of "Content:\r\n\r\n": eight for "Content:" and four
  // for the two CR LF pairs.
  const std::size_t body = answer.find("Content:\r\n\r\n") + 12;
  // The bytes after that marker must match the declared Content-Length exactly.
  EXPECT_EQ(answer.size() - body, length);
  EXPECT_EQ(answer.substr(body, 29), "<title>Error occurred</title>");
  EXPECT_NE(answer.find("EAccessViolation"), std::string::npos);
}
