// The minidump beside a handled fault's report, in a real host process that
// uploads its package to the HTTP peer: switched on by the environment, it
// travels in the package after the screenshot; switched off (the default)
// or without the system's debug help library, the package is as it always
// was. Each package that carries a dump is left in VIPC_MINIDUMP_OUT with a
// manifest, beside the host's module files, for minidump_check, which opens
// the dump with a debugger of the build machine.
#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/deliveryrun/DebugOutput.h"
#include "tests/deliveryrun/DeliveryScenario.h"
#include "tests/support/RegistryTools.h"
#include "tests/support/TempFolder.h"

namespace {

constexpr unsigned long kAccessViolation = 0xC0000005;
constexpr unsigned long kStackOverflow = 0xC00000FD;
constexpr char kDumpEntry[] = "BugReport.dmp";
// With the main thread, twenty threads at the fault.
constexpr char kIdleThreads[] = "19";

// Where the packages go for the checker ("" when the run gives no folder).
std::string OutputFolder() {
  std::string folder = EnvironmentValue("VIPC_MINIDUMP_OUT");
  if (folder.empty()) return folder;
  for (char& c : folder) c = c == '/' ? '\\' : c;
  folder += "\\";
  CreateDirectoryA(folder.c_str(), nullptr);
  return folder;
}

// The raw bytes of the part named `fileName` of an upload's multipart body.
std::string UploadedFile(const std::string& upload, const std::string& fileName) {
  const std::size_t name = upload.find("filename=\"" + fileName + "\"");
  if (name == std::string::npos) return {};
  const std::size_t start = upload.find("\r\n\r\n", name);
  if (start == std::string::npos) return {};
  const std::size_t end = upload.find("\r\n--", start + 4);
  return upload.substr(start + 4, end - start - 4);
}

// The entry names of a zip package in the order of its local headers.
std::vector<std::string> ZipEntries(const std::string& zip) {
  std::vector<std::string> names;
  const std::string signature("PK\x03\x04", 4);
  for (std::size_t at = zip.find(signature); at != std::string::npos && at + 30 <= zip.size();
       at = zip.find(signature, at + 4)) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(zip[at + i]); };
    const std::size_t nameLength = byte(26) | byte(27) << 8;
    names.push_back(zip.substr(at + 30, nameLength));
  }
  return names;
}

// The host's debugger lines about the minidump.
std::vector<std::string> MinidumpLines(const std::vector<std::string>& printed) {
  std::vector<std::string> lines;
  for (const std::string& line : printed) {
    if (line.rfind("[Minidump]", 0) == 0) lines.push_back(line);
  }
  return lines;
}

std::string JoinNames(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ",") + name;
  return text;
}

struct TDumpCase {
  const char* name;
  const char* hostMode;
  unsigned long exitCode;
  // Routines of the host the faulting thread's stack shows, innermost first.
  const char* routines;
  // Whether the report lists the modules (the dump then holds the same).
  bool modulesTable = true;
};

TScenario UploadScenario(const std::string& name, const std::string& hostMode,
                         bool modulesTable = true) {
  TScenario scenario;
  scenario.Name = name;
  scenario.HostMode = hostMode;
  scenario.Options = "MailDelivery = 0\nWebDelivery = 1\nWebAddress = \"http://127.0.0.1:" +
                     PeerPort("VIPC_HTTP_PORT") +
                     "/upload/\"\n"
                     "SendFlags = SendScreenshotImage\n"
                     "StackFlags = 0x0F\n";
  if (modulesTable) scenario.Options += "LogFlags = LogModulesAndProcesses\n";
  scenario.Environment = {{"VIPC_HOST_IDLE_THREADS", kIdleThreads}};
  return scenario;
}

// The one package the upload peer received.
std::string UploadedPackage(const TScenarioRun& run) {
  const std::vector<std::string> uploads = PeerEntries("http", "upload");
  if (uploads.size() != 1) {
    ADD_FAILURE() << uploads.size() << " uploads\n" << run.Dump();
    return {};
  }
  return UploadedFile(uploads[0], "BugReport.zip");
}

// Wine loads no debug help library into the host while this lives: a
// library override of the host program, as a user would set it. (Wine takes
// its override variable from the environment it started with, not from a
// parent's changes.)
class TNoDebugHelpForHost {
 public:
  TNoDebugHelpForHost() {
    WriteRegistryValue(HKEY_CURRENT_USER, kOverrides, "dbghelp", REG_SZ, {"", 1});
  }
  ~TNoDebugHelpForHost() { DeleteRegistryTree(HKEY_CURRENT_USER, kHostDefaults); }
  TNoDebugHelpForHost(const TNoDebugHelpForHost&) = delete;
  TNoDebugHelpForHost& operator=(const TNoDebugHelpForHost&) = delete;

 private:
  static constexpr char kHostDefaults[] = "Software\\Wine\\AppDefaults\\deliveryrun_host.exe";
  static constexpr char kOverrides[] =
      "Software\\Wine\\AppDefaults\\deliveryrun_host.exe\\DllOverrides";
};

// The package, the host's module files and what the checker expects.
void LeaveForChecker(const TDumpCase& c, const TScenarioRun& run, const std::string& package) {
  const std::string out = OutputFolder();
  if (out.empty()) return;
  WriteFileBytes(out + c.name + ".zip", package);
  for (const char* module : {"deliveryrun_host.exe", "deliveryrun_faults.dll"}) {
    CopyFileA((OwnFolder() + module).c_str(), (out + module).c_str(), FALSE);
  }
  CopyFileA((run.Folder + "VInstallParamsClient.dll").c_str(),
            (out + "VInstallParamsClient.dll").c_str(), FALSE);
  // The process's modules once the package was made, as the host saw them.
  std::string processModules = "-1";
  for (const std::string& line : run.Journal) {
    if (line.rfind("modules ", 0) == 0) processModules = line.substr(8);
  }
  char manifest[512];
  wsprintfA(manifest,
            "{\"package\": \"%s.zip\", \"code\": %lu, \"routines\": \"%s\", "
            "\"main_thread_faults\": %s, \"modules_table\": %s, \"process_modules\": %s}\n",
            c.name, run.ExitCode, c.routines,
            std::string(c.hostMode) == "thread-fault" ? "false" : "true",
            c.modulesTable ? "true" : "false", processModules.c_str());
  WriteFileBytes(out + c.name + ".json", manifest);
}

// A fault with the dump switched on: the package the upload peer received
// holds it after the screenshot, and no copy is left behind.
void ExpectDumpTravels(const TDumpCase& c) {
  TScenario scenario =
      UploadScenario(std::string("minidump_") + c.name, c.hostMode, c.modulesTable);
  scenario.Environment.push_back({"ZUDERADOD_MINIDUMP", "1"});
  TDebugOutput debugOutput;
  const TScenarioRun run = RunScenario(scenario);
  EXPECT_EQ(MinidumpLines(debugOutput.Stop(run.HostProcessId)), std::vector<std::string>{});
  EXPECT_EQ(run.ExitCode, c.exitCode) << run.Dump();
  const std::string package = UploadedPackage(run);
  const std::vector<std::string> entries = ZipEntries(package);
  ASSERT_EQ(entries.size(), 3u) << JoinNames(entries) << "\n" << run.Dump();
  EXPECT_EQ(entries[1], "Screenshot.png");
  EXPECT_EQ(entries[2], kDumpEntry);
  // The dump went with the other temporary files.
  EXPECT_FALSE(TemporaryFoldersLeft(run.HostProcessId));
  EXPECT_FALSE(AnyMatch(run.Folder + "*.dmp"));
  LeaveForChecker(c, run, package);
}

}  // namespace

TEST(Minidump, SwitchedOn_ThePackageCarriesTheDumpAfterTheScreenshot) {
  const TDumpCase cases[] = {
      {"fault", "fault", kAccessViolation, "DeliveryFaultsWrite"},
      {"second_thread", "thread-fault", kAccessViolation,
       "DeliveryFaultsWrite,DeliveryFaultsSecondThread"},
      // Without the report's modules table the dump leaves no module out.
      {"no_modules_table", "fault", kAccessViolation, "DeliveryFaultsWrite", false},
  };
  for (const TDumpCase& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectDumpTravels(c);
  }
}

// The overflowing thread is left a few kilobytes of stack: the thread the
// engine prepared for it handles the overflow, the dump among the rest, and
// the dump holds the whole exhausted stack.
TEST(Minidump, StackOverflow_ThePackageCarriesTheDump) {
  ExpectDumpTravels(
      {"overflow", "overflow", kStackOverflow, "DeliveryFaultsRecurse,DeliveryFaultsRecurse"});
}

TEST(Minidump, SwitchedOffOrWithoutTheSystemsLibrary_ThePackageIsUnchanged) {
  struct TOffCase {
    const char* name;
    bool switchedOn;
    bool withoutDebugHelp;
    std::vector<std::string> debuggerLines;
  };
  const TOffCase cases[] = {
      {"off", false, false, {}},
      {"no_dbghelp",
       true,
       true,
       {"[Minidump] dbghelp.dll or its MiniDumpWriteDump is missing: no minidump."}},
  };
  for (const TOffCase& c : cases) {
    SCOPED_TRACE(c.name);
    TScenario scenario = UploadScenario(std::string("minidump_") + c.name, "fault");
    if (c.switchedOn) scenario.Environment.push_back({"ZUDERADOD_MINIDUMP", "1"});
    std::optional<TNoDebugHelpForHost> noDebugHelp;
    if (c.withoutDebugHelp) noDebugHelp.emplace();
    TDebugOutput debugOutput;
    const TScenarioRun run = RunScenario(scenario);
    EXPECT_EQ(MinidumpLines(debugOutput.Stop(run.HostProcessId)), c.debuggerLines);
    EXPECT_EQ(run.ExitCode, kAccessViolation) << run.Dump();
    const std::vector<std::string> entries = ZipEntries(UploadedPackage(run));
    ASSERT_EQ(entries.size(), 2u) << JoinNames(entries) << "\n" << run.Dump();
    EXPECT_EQ(entries[1], "Screenshot.png");
    EXPECT_FALSE(TemporaryFoldersLeft(run.HostProcessId));
    EXPECT_FALSE(AnyMatch(run.Folder + "*.dmp"));
  }
}
