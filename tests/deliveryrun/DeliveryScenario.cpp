/*
 * Runs one delivery scenario against the driver's peers and gathers what it produced. RunScenario
 * copies the engine module and the faulting module into a fresh run folder under the driver's
 * journal folder. It writes or dumps the options and embeds them into both modules with
 * eldata_tool, clears the peer journals and the clipboard, sets the environment and the optional
 * hold file, and then starts the host. While the host runs, a THostWindows thread polls the host's
 * visible dialogs, records them and presses their buttons. Once the host ends, the environment is
 * restored and the journal, clipboard and windows land in the returned TScenarioRun.
 */
#include "tests/deliveryrun/DeliveryScenario.h"

#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <sstream>
#include <thread>

#include "tests/support/ChildProcess.h"
#include "tests/support/FileWatch.h"
#include "tests/support/Clipboard.h"
#include "tests/support/TempFolder.h"
#include "tools/window_capture/DialogWindows.h"

namespace {

constexpr char kSendCaption[] = "Send.";
// 240000 ms, so a host that hangs is given four minutes before the run is reported as timed out.
constexpr DWORD kScenarioTimeoutMs = 240000;

// A value the driver sets. Without the driver a run would fail far from its
// cause (an upload address naming no host, a journal in the drive's root):
// the test fails here instead, saying so.
std::string DriverValue(const char* variable) {
  // EnvironmentValue gives an empty string for an unset variable, so an unset value and an empty
  // one both count as missing.
  const std::string value = EnvironmentValue(variable);
  if (value.empty()) {
    ADD_FAILURE() << variable << " is not set: run the program through deliveryrun_driver.py";
  }
  return value;
}

// The driver's journal folder (a Unix path) as this program reaches it.
std::string JournalFolder() {
  // For example, "/tmp/peers" becomes "Z:\tmp\peers\", and callers append names straight after the
  // final backslash.
  std::string folder = "Z:" + EnvironmentValue("VIPC_PEER_JOURNAL");
  std::replace(folder.begin(), folder.end(), '/', '\\');
  return folder + "\\";
}

// The trailing "\r" is dropped so that journal lines written with CRLF compare equal to plain
// literals; empty lines are kept as entries.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// A text in the options file's quotes: backslashes escaped.
std::string Quoted(const std::string& text) {
  // For example, C:\runs\a becomes "C:\\runs\\a", with the surrounding quotes added.
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '\\' || c == '"') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

// LogFolder is the run folder, so the log file lands beside the engine copy where the tests look
// for it. RunScenario appends the scenario's own Options after these lines.
std::string BaseOptions(const std::string& folder) {
  return "[Options]\n"
         "WriteLogFile = true\n"
         "DialogKind = 0\n"
         "CrashBurstAction = 0\n"
         "LogFlags = 0\n"
         "LogFolder = " +
         Quoted(folder) +
         "\n"
         "SmtpServer = \"127.0.0.1\"\n"
         "SmtpSender = \"engine@example.com\"\n"
         "MailSubjectText = \"A delivery test\"\n"
         "MailBodyText = \"The report is attached.\"\n";
}

struct TWindowSearch {
  DWORD ProcessId;
  std::vector<HWND> Found;
};

// Keeps only visible windows of the host's process whose class is the standard dialog class
// "#32770". Returning TRUE lets the enumeration go on through every top-level window.
BOOL CALLBACK CollectDialogs(HWND window, LPARAM parameter) {
  auto& search = *reinterpret_cast<TWindowSearch*>(parameter);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  char className[64] = {};
  GetClassNameA(window, className, sizeof className);
  if (process == search.ProcessId && IsWindowVisible(window) &&
      std::string(className) == "#32770") {
    search.Found.push_back(window);
  }
  return TRUE;
}

// Reads the host's dialog windows while it runs: each one once as it first
// appears, the send window's status line at every look, and presses OK in
// every box (and, when asked, the classic dialog's send button).
class THostWindows {
 public:
  // The watcher thread starts in the constructor and keeps a reference to the scenario, so the
  // scenario must outlive this object.
  THostWindows(DWORD processId, const TScenario& scenario, std::string holdFile)
      : processId_(processId), scenario_(scenario), holdFile_(std::move(holdFile)) {
    thread_ = std::thread([this] { Watch(); });
  }
  ~THostWindows() { Stop(); }
  // Windows and ProgressTexts are written by the watcher thread without a lock, so callers read
  // them only after Stop has joined that thread.
  void Stop() {
    stopping_ = true;
    if (thread_.joinable()) thread_.join();
  }
  std::vector<TSeenWindow> Windows;
  std::vector<std::string> ProgressTexts;

 private:
  void Watch() {
    while (!stopping_) {
      TWindowSearch search{processId_, {}};
      EnumWindows(&CollectDialogs, reinterpret_cast<LPARAM>(&search));
      for (HWND window : search.Found) Look(window);
      // The dialogs are polled every 50 ms, so a window that appears and closes between two looks
      // is never recorded.
      Sleep(50);
    }
  }

  void Look(HWND window) {
    const SeenDialog dialog = ReadDialog(window);
    // answered_ holds every window already recorded, so each dialog is recorded and clicked only
    // once, however many looks see it.
    const bool known = std::find(answered_.begin(), answered_.end(), window) != answered_.end();
    if (dialog.caption == kSendCaption) {
      // Control 100 is the status line that is read here; control 101 below is the progress bar.
      const SeenControl* status = dialog.Control(100);
      // A text is stored only when it differs from the last one stored. Repeated looks at an
      // unchanged status therefore add one entry, although a text that comes back later is stored
      // again.
      if (status && !status->text.empty() &&
          (ProgressTexts.empty() || ProgressTexts.back() != status->text)) {
        ProgressTexts.push_back(status->text);
        // The window was read while the peer held its reply: let it go.
        if (!holdFile_.empty() && scenario_.ReleaseHold) DeleteFileA(holdFile_.c_str());
      }
      if (known) return;
      answered_.push_back(window);
      TSeenWindow seen = Seen(dialog);
      HWND bar = GetDlgItem(window, 101);
      // PBM_GETRANGE returns the low limit when wParam is TRUE and the high limit when it is
      // FALSE.
      seen.BarLow = static_cast<int>(SendMessageA(bar, PBM_GETRANGE, TRUE, 0));
      seen.BarHigh = static_cast<int>(SendMessageA(bar, PBM_GETRANGE, FALSE, 0));
      Windows.push_back(seen);
      return;
    }
    if (known) return;
    const TSeenWindow seen = Seen(dialog);
    // A box seen while it is still being made is read at the next look.
    if (seen.Caption.empty() || seen.Texts.empty()) return;
    answered_.push_back(window);
    Windows.push_back(seen);
    // The send button (1000) is clicked only when the scenario asks for it; otherwise OK is
    // pressed, and Cancel only if the box has no OK.
    if (dialog.Control(1000) && scenario_.AnswerDialog == "send") {
      ClickButton(window, 1000);  // the classic dialog: "Send Error Report"
    } else if (dialog.Control(IDOK)) {
      ClickButton(window, IDOK);
    } else if (dialog.Control(IDCANCEL)) {
      ClickButton(window, IDCANCEL);
    }
  }

  static TSeenWindow Seen(const SeenDialog& dialog) {
    TSeenWindow seen;
    seen.Caption = dialog.caption;
    seen.Rect = dialog.windowRect;
    for (const SeenControl& control : dialog.controls) {
      // Only non-empty Static controls count as texts, so button captions never reach Texts.
      if (control.className == "Static" && !control.text.empty())
        seen.Texts.push_back(control.text);
    }
    return seen;
  }

  DWORD processId_;
  const TScenario& scenario_;
  std::string holdFile_;
  std::atomic<bool> stopping_{false};
  // answered_ is touched only by the watcher thread.
  std::vector<HWND> answered_;
  std::thread thread_;
};

}  // namespace

// The 1024-byte buffer starts zeroed, so an unset variable comes back as "".
std::string EnvironmentValue(const char* name) {
  char value[1024] = {};
  GetEnvironmentVariableA(name, value, sizeof value);
  return value;
}

// The returned folder keeps its trailing backslash, and callers append file names directly.
std::string OwnFolder() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, sizeof path);
  std::string folder = path;
  return folder.substr(0, folder.find_last_of('\\') + 1);
}

// The pointers point into Windows and stay valid only while this run object lives unchanged.
std::vector<const TSeenWindow*> TScenarioRun::Captioned(const std::string& caption) const {
  std::vector<const TSeenWindow*> found;
  for (const TSeenWindow& window : Windows) {
    if (window.Caption == caption) found.push_back(&window);
  }
  return found;
}

// Collects the exit code, the output, each window's caption and texts, the progress texts and the
// journal, and is appended to failed expectations.
std::string TScenarioRun::Dump() const {
  std::string text = "exit " + std::to_string(ExitCode) + (TimedOut ? " (timed out)" : "") +
                     "\noutput:\n" + Output + "\nwindows:";
  for (const TSeenWindow& window : Windows) {
    text += "\n  [" + window.Caption + "]";
    for (const std::string& line : window.Texts) text += " \"" + line + "\"";
  }
  text += "\nprogress texts:";
  for (const std::string& line : ProgressTexts) text += "\n  " + line;
  text += "\njournal:";
  for (const std::string& line : Journal) text += "\n  " + line;
  return text;
}

std::string PeerPort(const char* variable) {
  return DriverValue(variable);
}

// Reads the files named "*-<kind>" in the peer's subfolder, skipping folders. They are sorted by
// file name, so the order does not depend on the directory listing.
std::vector<std::string> PeerEntries(const std::string& peer, const std::string& kind) {
  std::vector<std::string> names;
  const std::string folder = JournalFolder() + peer + "\\";
  WIN32_FIND_DATAA found{};
  HANDLE search = FindFirstFileA((folder + "*-" + kind).c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(found.cFileName);
    } while (FindNextFileA(search, &found));
    FindClose(search);
  }
  std::sort(names.begin(), names.end());
  std::vector<std::string> entries;
  for (const std::string& name : names) entries.push_back(ReadFileBytes(folder + name));
  return entries;
}

std::string PeerFile(const std::string& name) {
  return ReadFileBytes(JournalFolder() + name);
}

bool AnyMatch(const std::string& pattern) {
  WIN32_FIND_DATAA found{};
  HANDLE search = FindFirstFileA(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return false;
  FindClose(search);
  return true;
}

// For example, process id 0x1A4 gives the pattern "<temp>ZuderaDod_000001A4*".
bool TemporaryFoldersLeft(unsigned long processId) {
  char temporary[MAX_PATH] = {};
  GetTempPathA(sizeof temporary, temporary);
  char pattern[MAX_PATH + 32];
  wsprintfA(pattern, "%sZuderaDod_%08X*", temporary, static_cast<unsigned>(processId));
  return AnyMatch(pattern);
}

// Returns true once the peer has removed the request file, and false when FileOnceItHolds gives up
// waiting.
bool RequestPeer(const std::string& request) {
  const std::string file = JournalFolder() + request;
  WriteFileBytes(file, request);
  // The peer removes the file once it has done what was asked.
  return FileOnceItHolds(file, [&](const std::string&) { return !FileExists(file); }).has_value();
}

// Only files in the smtp and http subfolders are deleted; files in the journal folder's root, such
// as mantis.json, are kept.
void ClearPeerJournals() {
  for (const char* peer : {"smtp", "http"}) {
    const std::string folder = JournalFolder() + peer + "\\";
    WIN32_FIND_DATAA found{};
    HANDLE search = FindFirstFileA((folder + "*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) continue;
    do {
      if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        DeleteFileA((folder + found.cFileName).c_str());
      }
    } while (FindNextFileA(search, &found));
    FindClose(search);
  }
}

TScenarioRun RunScenario(const TScenario& scenario) {
  // Each run gets its own folder name: for example, a third run of scenario "retry" uses
  // "run3_retry\".
  static int runs = 0;
  TScenarioRun run;
  // DriverValue has already recorded the test failure, and the empty run lets the caller's
  // expectations fail visibly.
  if (DriverValue("VIPC_PEER_JOURNAL").empty()) return run;
  // The folder outlives the object: the test reads it after the run.
  run.Folder = JournalFolder() + "run" + std::to_string(++runs) + "_" + scenario.Name + "\\";
  CreateDirectoryA(run.Folder.c_str(), nullptr);
  // The engine module's copy keeps its debug information; the faulting
  // module's copy beside it carries the same options, so the options in
  // effect are the scenario's whichever module's the engine picks.
  const std::string engine = run.Folder + "VInstallParamsClient.dll";
  const std::string faults = run.Folder + "deliveryrun_faults.dll";
  CopyFileA((OwnFolder() + "VInstallParamsClient.dll").c_str(), engine.c_str(), FALSE);
  CopyFileA((OwnFolder() + "deliveryrun_faults.dll").c_str(), faults.c_str(), FALSE);
  const std::string options = run.Folder + "options.eldata";
  // The options are either dumped from the engine copy (so it keeps its built-in options) or
  // written and embedded into it. In both cases the last step embeds them into the faulting module
  // too.
  std::vector<std::string> steps;
  if (scenario.UseBuiltOptions) {
    steps.push_back("dump --module \"" + engine + "\" --output \"" + options + "\"");
  } else {
    WriteFileBytes(options, BaseOptions(run.Folder) + scenario.Options);
    steps.push_back("embed --options \"" + options + "\" --module \"" + engine +
                    "\" --debug-stream \"" + OwnFolder() + "VInstallParamsClient.dbg\"");
  }
  steps.push_back("embed --options \"" + options + "\" --module \"" + faults + "\"");
  for (const std::string& step : steps) {
    const ChildOutcome done = RunChild("eldata_tool.exe " + step);
    // A failed tool step ends the run before the host starts, and the tool's exit code and output
    // take the host's place in the result.
    if (done.exitCode != 0) {
      run.Output = "eldata_tool " + step + ": " + done.output;
      run.ExitCode = done.exitCode;
      return run;
    }
  }
  // The older packages are written before the host runs, so the engine finds them when it names
  // and prunes its packages.
  for (const std::string& name : scenario.KeptZipsBefore) {
    WriteFileBytes(run.Folder + name, "an older package");
  }
  // Earlier runs' entries are removed so that PeerEntries afterwards sees only this run's traffic.
  ClearPeerJournals();
  EmptyTheClipboard();
  const std::string journal = run.Folder + "journal.txt";
  SetEnvironmentVariableA("VIPC_HANDLING_JOURNAL", journal.c_str());
  // Each variable gets its value back afterwards (Wine's own among them).
  std::vector<std::pair<std::string, std::string>> previous;
  for (const auto& [name, value] : scenario.Environment) {
    // Only variables that were already set are saved. The rest are removed after the run instead
    // of being restored.
    if (GetEnvironmentVariableA(name.c_str(), nullptr, 0) != 0) {
      previous.emplace_back(name, EnvironmentValue(name.c_str()));
    }
    SetEnvironmentVariableA(name.c_str(), value.c_str());
  }
  const std::string hold = scenario.HoldReplies ? JournalFolder() + "hold" : std::string();
  if (!hold.empty()) WriteFileBytes(hold, "hold");
  {
    RunningChild host("deliveryrun_host.exe \"" + engine + "\" " + scenario.HostMode, run.Folder);
    run.HostProcessId = host.ProcessId();
    THostWindows windows(host.ProcessId(), scenario, hold);
    const ChildOutcome outcome = host.Finish(kScenarioTimeoutMs);
    windows.Stop();
    run.ExitCode = outcome.exitCode;
    run.TimedOut = outcome.timedOut;
    run.Output = outcome.output;
    run.Windows = windows.Windows;
    run.ProgressTexts = windows.ProgressTexts;
  }
  if (!hold.empty()) DeleteFileA(hold.c_str());
  // Every scenario variable is cleared first, and then the saved earlier values are put back.
  SetEnvironmentVariableA("VIPC_HANDLING_JOURNAL", nullptr);
  for (const auto& entry : scenario.Environment)
    SetEnvironmentVariableA(entry.first.c_str(), nullptr);
  for (const auto& [name, value] : previous) SetEnvironmentVariableA(name.c_str(), value.c_str());
  // The journal is read only after the host has ended, so it is complete.
  run.Journal = Lines(ReadFileBytes(journal));
  run.Clipboard = ClipboardText();
  return run;
}
