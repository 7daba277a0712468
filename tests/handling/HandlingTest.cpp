// The handling sequence in real processes: a host program loads a module
// that carries the engine and runs one scenario; the engine's events and
// stages write what they saw into a journal that the test reads back.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "dialogs/EDialogResources.h"
#include "dialogs/detailed/EDetailedResources.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FileWatch.h"
#include "tests/support/ReportItems.h"
#include "tests/support/Clipboard.h"
#include "tools/window_capture/DialogWindows.h"
#include "tests/support/TempFolder.h"

namespace {

// Tests the exception-handling engine end to end by launching host programs as child processes,
// each running one named scenario. RunScenario and RunDialogScenario pass a journal path, and for
// some tests a log path, through environment variables that the child inherits. They wait for the
// child to exit, then turn its journal into a TScenario whose Lines, Has and Field queries drive
// the assertions. Dialog scenarios also find the engine's window in the child, read its controls
// and answer it through a callback before the child is allowed to finish. The first two constants
// are the standard Windows access-violation and integer-divide-by-zero codes, which a process
// ended by such a fault returns as its exit code.
constexpr unsigned long kAccessViolation = 0xC0000005;
constexpr unsigned long kIntegerDivideByZero = 0xC0000094;
// The exit code the raise rows expect from the host's own raised exception; the test compares it
// only as a number.
constexpr unsigned long kApplicationCode = 0xE0000001;

// One finished run: the child's exit, its captured output, the journal split into lines with
// carriage returns removed, and the report file written next to the journal.
struct TScenario {
  // Holds the fault's exception code when the last-chance filter ended the process, otherwise the
  // host's own exit value.
  unsigned long ExitCode = 0;
  bool TimedOut = false;
  std::vector<std::string> Journal;
  std::string Output;
  std::string Report;  // the report text ExceptionNotify saw, with the engine's own stages

  // Collects every journal line that begins with start, keeping journal order; an empty start
  // matches every line.
  std::vector<std::string> Lines(const std::string& start) const {
    std::vector<std::string> lines;
    for (const std::string& line : Journal) {
      // rfind with position 0 can only match at the beginning, so this is a prefix test rather
      // than a search anywhere in the line.
      if (line.rfind(start, 0) == 0) lines.push_back(line);
    }
    return lines;
  }
  bool Has(const std::string& start) const { return !Lines(start).empty(); }
  // The value of "name=" in a journal line (up to the next blank).
  static std::string Field(const std::string& line, const std::string& name) {
    // The leading blank means a name right at the start of the line is never found. For
    // "ExceptionNotify class=EAccessViolation raise=12" and "class", the match is at 15 and from
    // is 15+5+2=22, which yields "EAccessViolation".
    const std::size_t at = line.find(" " + name + "=");
    // A missing field returns an empty string, which looks the same as a present field with an
    // empty value.
    if (at == std::string::npos) return {};
    const std::size_t from = at + name.size() + 2;
    // With no later blank the value runs to the end of the line, so the last field on a line needs
    // no terminator.
    const std::size_t end = line.find(' ', from);
    return line.substr(from, end == std::string::npos ? std::string::npos : end - from);
  }
};

// A restarted process writes on after the first one ended: waits (bounded)
// until the journal holds its line.
void WaitForJournalLine(const std::string& journal, const std::string& text) {
  // Needed only where a second process keeps writing after the child that RunChild waited on has
  // exited; otherwise the journal would be read too early.
  FileOnceItHolds(journal,
                  [&](const std::string& lines) { return lines.find(text) != std::string::npos; });
}

// The scenario becomes the host's first argument and the optional module its second; an empty
// scenario still leaves a trailing blank after the host name.
TScenario RunScenario(const std::string& scenario, const std::string& host = "handling_host.exe",
                      const std::string& module = {}) {
  TempFolder folder;
  const std::string journal = folder.Path() + "journal.txt";
  // Set in this process so the child inherits it; the host writes its journal to this path.
  SetEnvironmentVariableA("VIPC_HANDLING_JOURNAL", journal.c_str());
  // Removing the variable makes every run start as a first launch, not as a restarted one.
  SetEnvironmentVariableA("VIPC_HANDLING_RESTARTED", nullptr);
  std::string command = host + " " + scenario;
  if (!module.empty()) command += " " + module;
  // Blocks for at most 120000 ms, which is two minutes; a run that hangs shows up as TimedOut
  // rather than stalling the suite.
  const ChildOutcome outcome = RunChild(command, 120000);
  // A restarted process writes on after the first one ended.
  if (scenario == "restart") WaitForJournalLine(journal, "restarted in");
  TScenario result;
  result.ExitCode = outcome.exitCode;
  result.TimedOut = outcome.timedOut;
  result.Output = outcome.output;
  // The report sits beside the journal with ".report" appended; if the host never wrote it, the
  // string is presumably empty, which the report tests assert against.
  result.Report = ReadFileBytes(journal + ".report");
  std::istringstream lines(ReadFileBytes(journal));
  for (std::string line; std::getline(lines, line);) {
    // Removes the CR of CRLF line endings so that prefix and equality checks match the exact text.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    result.Journal.push_back(line);
  }
  // Cleared so that later tests, and children started without this helper, do not inherit a stale
  // journal path; VIPC_HANDLING_LOG is left to the tests that set it.
  SetEnvironmentVariableA("VIPC_HANDLING_JOURNAL", nullptr);
  return result;
}

// Builds the text appended to failing assertions, so that a failure shows the whole journal and
// the child's output.
std::string Dump(const TScenario& scenario) {
  std::string text = "journal:\n";
  for (const std::string& line : scenario.Journal) text += "  " + line + "\n";
  return text + "output:\n" + scenario.Output;
}

// Takes the text after "host: main thread=" on the first such line; it is empty when the host
// logged none, so comparing it with a raise thread then fails.
std::string MainThread(const TScenario& scenario) {
  const auto lines = scenario.Lines("host: main thread=");
  return lines.empty() ? std::string()
                       : lines.front().substr(std::string("host: main thread=").size());
}

}  // namespace

// Each row runs one fault kind once on the main thread and once on a second thread. It checks that
// exactly one report arrives, that the notification runs in the raising thread, and that the
// stages run somewhere else.
TEST(Handling, HostFaults_HandledOnceInAHandlingThreadThenTheProcessEndsWithTheCode) {
  struct TRow {
    const char* scenario;
    unsigned long code;
    const char* className;
    bool mainThread;
    const char* routine;  // of the host's library, named through its exports
  };
  const TRow rows[] = {
      {"av-main", kAccessViolation, "EAccessViolation", true, "HostWritesNowhere"},
      {"av-thread", kAccessViolation, "EAccessViolation", false, "HostWritesNowhere"},
      {"div-main", kIntegerDivideByZero, "EDivByZero", true, "HostDividesByZero"},
      {"div-thread", kIntegerDivideByZero, "EDivByZero", false, "HostDividesByZero"},
      {"raise-main", kApplicationCode, "EExternalException", true, "HostRaises"},
      {"raise-thread", kApplicationCode, "EExternalException", false, "HostRaises"},
  };
  for (const TRow& row : rows) {
    // Labels every failure in this iteration with the scenario, since all six rows share the same
    // assertions.
    SCOPED_TRACE(row.scenario);
    const TScenario run = RunScenario(row.scenario);
    EXPECT_FALSE(run.TimedOut);
    // For an unhandled fault the process exit code is the exception code itself, so the table's
    // code doubles as the expected exit value.
    EXPECT_EQ(run.ExitCode, row.code) << Dump(run);
    const auto notified = run.Lines("ExceptionNotify");
    ASSERT_EQ(notified.size(), 1u) << Dump(run);
    EXPECT_EQ(TScenario::Field(notified[0], "class"), row.className);
    const std::string raise = TScenario::Field(notified[0], "raise");
    // Field returns text, so thread identifiers are compared as the strings the journal holds.
    EXPECT_EQ(TScenario::Field(notified[0], "thread"), raise) << "events run in the raising thread";
    // Main-thread rows need raise to equal the host's logged main thread; thread rows need them to
    // differ.
    EXPECT_EQ(raise == MainThread(run), row.mainThread);
    const auto stages = run.Lines("stage thread=");
    ASSERT_FALSE(stages.empty()) << Dump(run);
    // Only the first stage line is checked; it must name a thread other than the one that raised.
    EXPECT_NE(stages[0].substr(std::string("stage thread=").size()), raise)
        << "the sequence runs in a handling thread while the faulting thread waits";
    // The routine name must appear in the stack field, which shows the stack was walked through
    // the host library's exports.
    EXPECT_NE(TScenario::Field(notified[0], "stack").find(row.routine), std::string::npos)
        << Dump(run);
  }
}

// Covers four C++ cases: uncaught on the main thread, caught, abort, and uncaught on a worker
// thread. Only uncaught throws produce an ExceptionNotify.
TEST(Handling, CppRaises_ReportedAtTheRaiseOnlyWhenNothingCatchesThem) {
  const TScenario uncaught = RunScenario("cpp-uncaught");
  // An uncaught C++ exception leaves the host with exit code 1, not an exception code.
  EXPECT_EQ(uncaught.ExitCode, 1u) << Dump(uncaught);
  const auto notified = uncaught.Lines("ExceptionNotify");
  ASSERT_EQ(notified.size(), 1u) << Dump(uncaught);
  EXPECT_NE(TScenario::Field(notified[0], "class").find("EProbeError"), std::string::npos);
  // ProbeRaiser can appear only if the stack was captured at the throw, before unwinding removed
  // its frame.
  EXPECT_NE(TScenario::Field(notified[0], "stack").find("ProbeRaiser"), std::string::npos)
      << "the raising routine is still on the stack: handled before unwinding\n"
      << Dump(uncaught);

  const TScenario caught = RunScenario("cpp-caught");
  EXPECT_EQ(caught.ExitCode, 0u) << Dump(caught);
  EXPECT_FALSE(caught.Has("ExceptionNotify")) << Dump(caught);
  EXPECT_FALSE(caught.Has("HandledExceptionNotify")) << "not asked to report caught ones";

  const TScenario abort = RunScenario("cpp-abort");
  // Exit code is not checked here; only the absence of a report matters for abort.
  EXPECT_FALSE(abort.Has("ExceptionNotify")) << Dump(abort);

  const TScenario thread = RunScenario("cpp-thread");
  // Exit code 0 means the worker thread's uncaught throw, once reported, does not bring the
  // process down.
  EXPECT_EQ(thread.ExitCode, 0u) << Dump(thread);
  const auto inThread = thread.Lines("ExceptionNotify");
  ASSERT_EQ(inThread.size(), 1u) << Dump(thread);
  EXPECT_NE(TScenario::Field(inThread[0], "raise"), MainThread(thread));
  EXPECT_NE(TScenario::Field(inThread[0], "stack").find("ProbeRaiser"), std::string::npos);
}

// The engine is asked to report caught exceptions. The host's catch must still run, and only
// HandledExceptionNotify may fire.
TEST(Handling, CaughtExceptions_WhenAskedReportedAtTheCatchWithTheStackOfTheRaise) {
  const TScenario run = RunScenario("cpp-caught-reported");
  EXPECT_EQ(run.ExitCode, 0u) << Dump(run);
  EXPECT_TRUE(run.Has("host: caught=1")) << "the program's catch still runs: " << Dump(run);
  EXPECT_FALSE(run.Has("ExceptionNotify")) << Dump(run);
  const auto handled = run.Lines("HandledExceptionNotify");
  ASSERT_EQ(handled.size(), 1u) << Dump(run);
  EXPECT_EQ(TScenario::Field(handled[0], "class"), "EProbeError");
  EXPECT_EQ(TScenario::Field(handled[0], "message"), "caught");
  const std::string stack = TScenario::Field(handled[0], "stack");
  // The stack must begin with ProbeRaiser, meaning the frames come from a copy taken at the throw
  // rather than from the catch site.
  EXPECT_EQ(stack.rfind("ProbeRaiser", 0), 0u)
      << "the raise's frames, gone by the catch, come from the copy: " << Dump(run);
  EXPECT_NE(stack.find("ProbeThrowCaught"), std::string::npos) << Dump(run);
}

// Exactly one ExceptionNotify is allowed, and the host logs that a second exception, raised inside
// the callback, gave result=false.
TEST(Handling, ExceptionRaisedInsideAnEventCallback_IsNotReported) {
  const TScenario run = RunScenario("callback-raise");
  EXPECT_EQ(run.ExitCode, 0u) << Dump(run);
  EXPECT_EQ(run.Lines("ExceptionNotify").size(), 1u) << Dump(run);
  EXPECT_TRUE(run.Has("second exception result=false")) << Dump(run);
}

// Four filter scenarios: the first matching filter wins, scope 1 ignores uncaught exceptions, a
// host class matches through its ancestor's name, and handler none suppresses everything.
TEST(Handling, Filters_FirstMatchScopeBaseClassAndSwallowing) {
  const TScenario first = RunScenario("filter-first");
  const auto firstNotified = first.Lines("ExceptionNotify");
  ASSERT_EQ(firstNotified.size(), 1u) << Dump(first);
  // "shown=" is searched in the whole line rather than read with Field, because the shown text
  // contains blanks and Field stops at the first one.
  EXPECT_NE(firstNotified[0].find("shown=the first filter"), std::string::npos) << Dump(first);

  const TScenario scope = RunScenario("filter-scope1");
  const auto scopeNotified = scope.Lines("ExceptionNotify");
  ASSERT_EQ(scopeNotified.size(), 1u) << Dump(scope);
  EXPECT_EQ(scopeNotified[0].find("only caught ones"), std::string::npos)
      << "scope 1 never matches what nothing catches";

  const TScenario base = RunScenario("filter-base");
  const auto baseNotified = base.Lines("ExceptionNotify");
  ASSERT_EQ(baseNotified.size(), 1u) << Dump(base);
  EXPECT_NE(baseNotified[0].find("shown=by its base class"), std::string::npos) << Dump(base);
  EXPECT_NE(baseNotified[0].find("class=EHostDerived"), std::string::npos)
      << "a class of the host, matched by its ancestor's name";

  const TScenario none = RunScenario("filter-none");
  EXPECT_FALSE(none.Has("ExceptionNotify")) << Dump(none);
  // Has("stage") is a prefix test, so any line starting with "stage", including "stage thread=",
  // makes this fail.
  EXPECT_FALSE(none.Has("stage")) << "handler none: no stage runs\n" << Dump(none);
}

// Uses the worker-thread C++ scenario and checks the full order of events and stages as the
// journal recorded them.
TEST(Handling, Events_ReachTheProgramsVariablesInTheirOrder) {
  const TScenario run = RunScenario("cpp-thread");
  std::vector<std::string> events;
  for (const std::string& line : run.Journal) {
    // Host lines and stage-thread lines depend on the run, so they are dropped before comparing
    // against the fixed list.
    if (line.rfind("host:", 0) == 0 || line.rfind("stage thread", 0) == 0) continue;
    // Cuts each line at " thread="; a line without that marker, such as "stage log", is kept
    // whole, since substr up to npos is the entire line.
    events.push_back(line.substr(0, line.find(" thread=")));
  }
  // The expected order is: the exception event and the custom-data request, then the
  // custom-information stage, then the dialog stage wrapped by actions 0 and 1, then the log stage
  // wrapped by actions 2 and 3.
  EXPECT_EQ(events, (std::vector<std::string>{
                        "ExceptionNotify", "CustomDataRequest", "stage custom information lines=1",
                        "ExceptionActionNotify action=0", "stage dialog kind=1",
                        "ExceptionActionNotify action=1", "ExceptionActionNotify action=2",
                        "stage log", "ExceptionActionNotify action=3"}))
      << Dump(run);
}

TEST(Handling, ClearedGoOnFlag_SkipsTheStagesAndLetsTheRuntimeHandle) {
  const TScenario run = RunScenario("goon-cleared");
  // Exit 0 shows that, with the go-on flag cleared, the exception reached the host's own handling
  // instead of ending the process.
  EXPECT_EQ(run.ExitCode, 0u) << Dump(run);
  EXPECT_TRUE(run.Has("ExceptionNotify"));
  EXPECT_FALSE(run.Has("stage dialog")) << Dump(run);
  EXPECT_FALSE(run.Has("stage log")) << Dump(run);
}

TEST(Handling, RetryFlagOfAFailedLogSave_RepeatsTheSaveOnceMore) {
  const TScenario run = RunScenario("log-retry");
  // The save fails twice; the first failure's retry repeats it once, the
  // second failure's is not set.
  EXPECT_EQ(run.Lines("stage log").size(), 2u) << Dump(run);
  // Each failed save raises one error event, so two saves must produce two action=3 error
  // notifications.
  EXPECT_EQ(run.Lines("ExceptionErrorNotify action=3").size(), 2u) << Dump(run);
}

TEST(Handling, ErrorBurst_RequestsTheActionAfterTheLastOne) {
  const TScenario run = RunScenario("burst");
  // Exit code 1 and the missing "survived" line together show that the third report ended the
  // process before the host could continue.
  EXPECT_EQ(run.ExitCode, 1u) << "terminated after the third report\n" << Dump(run);
  EXPECT_EQ(run.Lines("ExceptionNotify").size(), 3u) << Dump(run);
  EXPECT_FALSE(run.Has("host: survived the burst")) << Dump(run);
}

TEST(Handling, RestartRequest_StartsTheProgramAgainWithItsCommandLineAndFolder) {
  const TScenario run = RunScenario("restart");
  // Exit 1 is the first process's end; the restarted one writes to the same journal, which
  // RunScenario waited for.
  EXPECT_EQ(run.ExitCode, 1u) << Dump(run);
  EXPECT_FALSE(run.Has("host: not restarted")) << Dump(run);
  const auto restarted = run.Lines("host: restarted in ");
  // Exactly one "restarted in" line shows the restarted process did not restart again in its turn.
  ASSERT_EQ(restarted.size(), 1u) << "exactly one restart: the guard holds\n" << Dump(run);
  EXPECT_NE(restarted[0].find("handling_host.exe"), std::string::npos);
  // The restarted command line must repeat both the host name and the scenario argument "
  // restart".
  EXPECT_NE(restarted[0].find(" restart"), std::string::npos);
}

TEST(Handling, FrozenMainWindow_ReportedOncePerFreezeAndWatchedOn) {
  const TScenario run = RunScenario("freeze");
  EXPECT_EQ(run.ExitCode, 0u) << Dump(run);
  const auto notified = run.Lines("ExceptionNotify");
  // Two freezes must give two reports, so one freeze does not report repeatedly and watching goes
  // on after the first.
  ASSERT_EQ(notified.size(), 2u) << "one report for each of the two freezes\n" << Dump(run);
  for (const std::string& line : notified) {
    EXPECT_NE(line.find("message=The application seems to be frozen."), std::string::npos);
    // Each freeze report is credited to the main thread, whose window froze.
    EXPECT_EQ(TScenario::Field(line, "raise"), MainThread(run));
  }
}

TEST(Handling, FailureThroughAnExportBoundary_IsReportedAndStillReachesTheHost) {
  const TScenario run = RunScenario("boundary");
  EXPECT_EQ(run.ExitCode, 0u) << Dump(run);
  EXPECT_EQ(run.Lines("ExceptionNotify").size(), 1u) << Dump(run);
  // The host logs the code it saw leave the export as a decimal number, so the expected value goes
  // through to_string before the match.
  EXPECT_TRUE(run.Has("host: boundary raised " + std::to_string(0xE0564950UL))) << Dump(run);
}

// Runs the report scenario with a log file and checks the report's items, the faulting thread's
// stack block, the required sections, and a single log entry.
TEST(Handling, EngineReport_ReachesTheEventAndTheLog) {
  TempFolder folder;
  const std::string log = folder.Path() + "host.elf";
  // Set before RunScenario so that the child inherits the log path, and cleared right after the
  // log is read.
  SetEnvironmentVariableA("VIPC_HANDLING_LOG", log.c_str());
  const TScenario first = RunScenario("report");
  const std::string afterFirst = ReadFileBytes(log);
  SetEnvironmentVariableA("VIPC_HANDLING_LOG", nullptr);

  EXPECT_EQ(first.ExitCode, kAccessViolation) << Dump(first);
  const std::string& report = first.Report;
  ASSERT_FALSE(report.empty()) << Dump(first);
  EXPECT_EQ(ItemValue(report, "2.5"), "EAccessViolation");
  // The fault address is read from the report itself, so the message and the stack row below can
  // be checked against it.
  const std::string address = ItemValue(report, "2.2");
  EXPECT_EQ(ItemValue(report, "2.6"), "Access violation at address " + address +
                                          " in module 'handling_host_code.dll'. Write of "
                                          "address 00000010.");
  EXPECT_TRUE(ItemValue(report, "2.3").starts_with("handling_host_code.dll")) << report;
  const std::string id = ItemValue(report, "2.7");
  // The identifier is four characters long, matching the four hex digits that Crc16Hex produces
  // further down.
  EXPECT_EQ(id.size(), 4u) << report;
  // The faulting thread's block first, with the host's routine at the address.
  const std::size_t block = report.find("|*Exception Thread: ID=" + MainThread(first));
  ASSERT_NE(block, std::string::npos) << report;
  // The row search starts at the faulting thread's block, so the same address in another thread's
  // block cannot satisfy it.
  const std::size_t row = report.find("|" + address + "|handling_host_code.dll", block);
  ASSERT_NE(row, std::string::npos) << report;
  // The routine name must be on that same row: the text is cut at the row's CRLF before searching.
  EXPECT_NE(report.substr(row, report.find("\r\n", row) - row).find("HostWritesNowhere"),
            std::string::npos)
      << report;
  for (const char* section : {"\r\nModules Information:\r\n", "\r\nProcesses Information:\r\n",
                              "\r\nAssembler Information:\r\n", "\r\nRegisters:\r\n"}) {
    EXPECT_NE(report.find(section), std::string::npos) << section;
  }

  // The log holds the report once.
  EXPECT_EQ(Occurrences(afterFirst, "2.7 ID            : " + id), 1u) << afterFirst;
  // A first occurrence is counted as 1.
  EXPECT_EQ(ItemValue(afterFirst, "2.8"), "1");
}

// The host clears its stack before the fault: the scan reads the words
// earlier calls left there, and they count into the identifier.
TEST(Handling, EngineReport_TheLogCountsTheSameFaultAgain) {
  // Runs the same faulting scenario twice against one log and checks that the second report keeps
  // the first's identifier and raises the count rather than adding an entry.
  TempFolder folder;
  const std::string log = folder.Path() + "host.elf";
  SetEnvironmentVariableA("VIPC_HANDLING_LOG", log.c_str());
  const TScenario first = RunScenario("report");
  const std::string afterFirst = ReadFileBytes(log);
  const TScenario second = RunScenario("report");
  SetEnvironmentVariableA("VIPC_HANDLING_LOG", nullptr);
  const std::string id = ItemValue(first.Report, "2.7");
  // The first run leaves one entry with this identifier.
  EXPECT_EQ(Occurrences(afterFirst, "2.7 ID            : " + id), 1u) << afterFirst;
  EXPECT_EQ(ItemValue(second.Report, "2.7"), id) << "the same fault, the same identifier";
  const std::string afterSecond = ReadFileBytes(log);
  // After the second run there is still one entry for this identifier, yet its count has become 2.
  EXPECT_EQ(Occurrences(afterSecond, "2.7 ID            : " + id), 1u) << afterSecond;
  EXPECT_EQ(ItemValue(afterSecond, "2.8"), "2") << afterSecond;
}

// Each row names a module built against another engine; the receiving rows are the inner pair, and
// each excluded row sits just outside one end of the window.
TEST(Handling, ModuleEvents_ReachAModuleOfAnotherEngineOnlyInsideTheDataVersionWindow) {
  const struct {
    const char* module;
    bool receives;
  } rows[] = {
      {"handling_events_6099.dll", false},
      {"handling_events_6100.dll", true},
      {"handling_events_6200.dll", true},
      {"handling_events_6201.dll", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.module);
    const TScenario run = RunScenario(std::string("module-events:") + row.module);
    EXPECT_EQ(run.ExitCode, kAccessViolation) << Dump(run);
    // Whatever the module gets, the program's own ExceptionNotify must fire exactly once.
    ASSERT_EQ(run.Lines("ExceptionNotify").size(), 1u) << "the program's variable: " << Dump(run);
    const auto notified = run.Lines("module event ExceptionNotify");
    const auto actions = run.Lines("module event ExceptionActionNotify");
    if (!row.receives) {
      EXPECT_TRUE(notified.empty()) << Dump(run);
      EXPECT_TRUE(actions.empty()) << Dump(run);
      // Nothing more applies to a module that receives no events, so the ordering check is
      // skipped.
      continue;
    }
    ASSERT_EQ(notified.size(), 1u) << Dump(run);
    EXPECT_EQ(TScenario::Field(notified[0], "module"), row.module);
    EXPECT_EQ(TScenario::Field(notified[0], "flag"), "true");
    EXPECT_EQ(TScenario::Field(notified[0], "record"), "yes");
    EXPECT_FALSE(actions.empty()) << Dump(run);
    // The module's export comes before the program's variable.
    const auto at = [&](const std::string& start) {
      // Gives an iterator to the first line with the prefix; journal position stands for time
      // order.
      return std::find_if(run.Journal.begin(), run.Journal.end(),
                          [&](const std::string& line) { return line.rfind(start, 0) == 0; });
    };
    // Prefix matching keeps "module event ExceptionNotify" lines out of at("ExceptionNotify"), so
    // the two iterators point at different lines.
    EXPECT_LT(at("module event ExceptionNotify"), at("ExceptionNotify"));
  }
}

TEST(Handling, MainTakesOver_AHostCarryingTheEngineDecidesAboutTheModulesFailures) {
  // An empty scenario runs the main host with no scenario argument; that host carries its own
  // engine next to the module's.
  const TScenario run = RunScenario("", "handling_main_host.exe");
  EXPECT_EQ(run.ExitCode, 0u) << Dump(run);
  EXPECT_TRUE(run.Has("host: main takes over=1")) << Dump(run);
  const auto reported = run.Lines("main engine ExceptionNotify");
  ASSERT_EQ(reported.size(), 1u) << Dump(run);
  EXPECT_EQ(TScenario::Field(reported[0], "class"), "EProbeError");
  // The report field shows the main engine built a report for a failure that began in the module.
  EXPECT_EQ(TScenario::Field(reported[0], "report"), "built");
  // No "stage thread=" line means the module's engine began no handling sequence of its own.
  EXPECT_FALSE(run.Has("stage thread=")) << "the module's own engine runs no sequence";
  // The module hears of it as the module of the raise, through its export.
  EXPECT_EQ(run.Lines("ExceptionNotify").size(), 1u) << Dump(run);
  EXPECT_TRUE(run.Has("host: boundary raised")) << "the failure still leaves the export";
}

namespace {

// A scenario whose classic dialog the test reads and answers from here.
struct TDialogScenario {
  // The journal-based outcome, filled in the same way RunScenario fills it.
  TScenario run;
  // Becomes true only if a window captioned "Error occurred" appeared and WaitUntilDrawn
  // succeeded.
  bool shown = false;
  // The controls as read before the answer callback acted on them.
  SeenDialog seen;
  std::string logWhileShown;  // the log file while the dialog was up
  std::string log;            // and at the end
};

// Works like RunScenario but keeps the child running while a dialog is awaited and answered; it
// also sets the log path itself.
TDialogScenario RunDialogScenario(const std::string& scenario,
                                  const std::function<void(HWND window, DWORD process)>& answer) {
  TempFolder folder;
  const std::string journal = folder.Path() + "journal.txt";
  const std::string log = folder.Path() + "host.elf";
  SetEnvironmentVariableA("VIPC_HANDLING_JOURNAL", journal.c_str());
  SetEnvironmentVariableA("VIPC_HANDLING_LOG", log.c_str());
  SetEnvironmentVariableA("VIPC_HANDLING_RESTARTED", nullptr);
  TDialogScenario result;
  RunningChild child("handling_host.exe " + scenario);
  // Waits up to three minutes for the child's dialog; if none comes, the callback never runs and
  // the child is just waited for.
  if (HWND window = WaitForDialog(child.ProcessId(), "Error occurred", 180000)) {
    result.shown = WaitUntilDrawn(window);
    result.seen = ReadDialog(window);
    // Taken before the answer, while the dialog still blocks the sequence, so tests can show the
    // report has not been logged yet.
    result.logWhileShown = ReadFileBytes(log);
    // The callback gets the child's process ID so that it can wait for further dialogs the child
    // opens after this one.
    answer(window, child.ProcessId());
  }
  // Waits for the process to exit, the answer having released the dialog.
  const ChildOutcome outcome = child.Finish(180000);
  // In the restart row, "restarted with" is written by a second process that may outlive the child
  // just waited for.
  if (scenario == "dialog-restart") WaitForJournalLine(journal, "restarted with");
  result.run.ExitCode = outcome.exitCode;
  result.run.TimedOut = outcome.timedOut;
  result.run.Output = outcome.output;
  std::istringstream lines(ReadFileBytes(journal));
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    result.run.Journal.push_back(line);
  }
  // Read only after exit, so it holds everything the sequence logged.
  result.log = ReadFileBytes(log);
  result.run.Report = ReadFileBytes(journal + ".report");
  SetEnvironmentVariableA("VIPC_HANDLING_JOURNAL", nullptr);
  SetEnvironmentVariableA("VIPC_HANDLING_LOG", nullptr);
  return result;
}

// The journal's dialog and log events in their order.
std::vector<std::string> Actions(const TScenario& run) {
  std::vector<std::string> actions;
  for (const std::string& line : run.Journal) {
    if (line.rfind("ExceptionActionNotify", 0) == 0)
      actions.push_back(line.substr(0, line.find(" thread=")));
  }
  return actions;
}

}  // namespace

// Fills in the classic dialog's text and address, declines to send, and then checks the event
// order, that logging happens after the dialog, and where the typed text lands in the log.
TEST(Handling, ClassicDialog_AFaultInTheHostShowsItThenTheReportIsLoggedThenTheProcessEnds) {
  const TDialogScenario run = RunDialogScenario("dialog-fault", [](HWND window, DWORD) {
    TypeInto(GetDlgItem(window, IDC_CLASSIC_REPRODUCE), "clicked save twice");
    // The box may offer an address of an earlier run: typed over.
    HWND email = GetDlgItem(window, IDC_CLASSIC_EMAIL);
    // Selecting the whole text, 0 to -1, lets the typed address replace anything already in the
    // box instead of being appended.
    PostMessageA(email, EM_SETSEL, 0, -1);
    TypeInto(email, "tester@example.com");
    ClickButton(window, IDC_CLASSIC_DONT_SEND);
  });
  ASSERT_TRUE(run.shown) << Dump(run.run);
  EXPECT_EQ(run.seen.caption, "Error occurred");
  const SeenControl* message = run.seen.Control(IDC_CLASSIC_MESSAGE);
  ASSERT_NE(message, nullptr);
  EXPECT_TRUE(message->text.starts_with("Access violation at address ")) << message->text;
  EXPECT_TRUE(run.seen.Control(IDC_CLASSIC_SEND)->visible) << "sending is offered";
  // The log snapshot taken while the dialog was up must not yet contain this exception.
  EXPECT_EQ(run.logWhileShown.find("EAccessViolation"), std::string::npos)
      << "the report is logged after the dialog";

  EXPECT_EQ(run.run.ExitCode, kAccessViolation) << "the last-chance filter ends the process\n"
                                                << Dump(run.run);
  EXPECT_EQ(Actions(run.run),
            (std::vector<std::string>{
                "ExceptionActionNotify action=0", "ExceptionActionNotify action=1",
                "ExceptionActionNotify action=2", "ExceptionActionNotify action=3"}))
      << Dump(run.run);
  EXPECT_EQ(ItemValue(run.log, "2.5"), "EAccessViolation") << run.log;
  // Ties the dialog to the logged report: both must carry the same fault address.
  EXPECT_TRUE(message->text.starts_with("Access violation at address " + ItemValue(run.log, "2.2")))
      << "the logged report is this exception's";
  EXPECT_EQ(ItemValue(run.log, "3.3"), "tester@example.com") << "the typed address";
  const std::size_t request = run.log.find("\r\nRequest:\r\n");
  ASSERT_NE(request, std::string::npos) << run.log;
  const std::size_t note = run.log.find("clicked save twice");
  EXPECT_NE(note, std::string::npos);
  // The note must come after the "Request:" header.
  EXPECT_LT(request, note);
  // It must also come before the first blank line after that header, which ends the section.
  EXPECT_LT(note, run.log.find("\r\n\r\n", request)) << "the note is the section's item";
}

// Each row configures a different end for the classic dialog: continue, terminate, or restart. It
// checks the exit code, what the host logged afterwards, and the action events.
TEST(Handling, ClassicDialog_TheConfiguredEnds) {
  struct TRow {
    const char* scenario;
    bool checkTheBox;
    unsigned long exitCode;
    const char* journalLine;  // what the host wrote after the dialog, if anything
  };
  const TRow rows[] = {
      {"dialog-continue", false, 0, "host: continued"},
      {"dialog-terminate", true, 1, nullptr},
      {"dialog-restart", true, 1, "host: restarted with"},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.scenario);
    const TDialogScenario run = RunDialogScenario(row.scenario, [&](HWND window, DWORD) {
      // The terminate box is clicked only in the rows where it is expected to be visible.
      if (row.checkTheBox) ClickButton(window, IDC_CLASSIC_TERMINATE);
      ClickButton(window, IDC_CLASSIC_DONT_SEND);
    });
    ASSERT_TRUE(run.shown) << Dump(run.run);
    const SeenControl* box = run.seen.Control(IDC_CLASSIC_TERMINATE);
    ASSERT_NE(box, nullptr);
    // Visibility follows the row's flag, so the box is shown only for the configured terminate and
    // restart ends.
    EXPECT_EQ(box->visible, row.checkTheBox);
    EXPECT_EQ(run.run.ExitCode, row.exitCode) << Dump(run.run);
    if (row.journalLine) {
      EXPECT_TRUE(run.run.Has(row.journalLine)) << Dump(run.run);
    }
    std::vector<std::string> actions = {
        "ExceptionActionNotify action=0", "ExceptionActionNotify action=1",
        "ExceptionActionNotify action=2", "ExceptionActionNotify action=3"};
    // The terminate button's event confirms the request, inside the dialog.
    if (row.checkTheBox) actions.insert(actions.begin() + 1, "ExceptionActionNotify action=8");
    EXPECT_EQ(Actions(run.run), actions) << "the dialog, then the log\n" << Dump(run.run);
    EXPECT_NE(run.log.find("2.7 ID"), std::string::npos) << "the report is in the log";
  }
}

TEST(Handling, ReproduceRequest_AfterTheDetailedKindItsTextIsTheReportsRequestSection) {
  // The detailed dialog is answered with OK; the steps-to-reproduce request
  // follows.
  SeenDialog request;
  // Posting IDOK closes the detailed dialog without blocking the callback, which then waits for
  // the request dialog in the same process.
  const TDialogScenario run = RunDialogScenario("dialog-request", [&](HWND box, DWORD process) {
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    HWND window = WaitForDialog(process, "Request", 120000);
    // A fatal assertion inside the lambda ends only the lambda; RunDialogScenario still finishes
    // the child, and the test then fails.
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(WaitUntilDrawn(window));
    request = ReadDialog(window);
    TypeInto(GetDlgItem(window, IDC_REQUEST_EDIT), "opened the file, pressed print");
    ClickButton(window, IDC_REQUEST_OK);
  });
  ASSERT_TRUE(run.shown) << Dump(run.run);
  EXPECT_EQ(run.run.ExitCode, kAccessViolation) << Dump(run.run);
  ASSERT_NE(request.Control(IDC_REQUEST_LABEL), nullptr) << Dump(run.run);
  EXPECT_EQ(request.Control(IDC_REQUEST_LABEL)->text,
            "Please describe the steps to reproduce the error:");
  const std::size_t section = run.log.find("\r\nRequest:\r\n");
  ASSERT_NE(section, std::string::npos) << run.log;
  const std::size_t note = run.log.find("opened the file, pressed print");
  // The note typed into the request dialog must appear inside the log's Request section, between
  // its header and the next blank line.
  EXPECT_GT(note, section);
  EXPECT_LT(note, run.log.find("\r\n\r\n", section)) << "the note is the section's item";
}

// Each row toggles checkboxes on the detailed dialog before OK. The rows imply that send and
// screenshot start checked and copy starts unchecked: no clicks gives delivered and screenshot
// with no copy.
TEST(Handling, DetailedDialog_AFaultShowsItAndTheChosenResultsReachTheSequence) {
  struct TRow {
    const char* name;
    std::vector<int> clicks;  // before OK
    bool delivered;
    bool screenshot;
    bool copied;
  };
  const TRow rows[] = {
      {"sent, no screenshot, a copy",
       {IDC_DETAILED_SCREENSHOT, IDC_DETAILED_COPY},
       true,
       false,
       true},
      {"sent with the screenshot", {}, true, true, false},
      {"not sent", {IDC_DETAILED_SEND}, false, false, false},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.name);
    // Emptied first, so that an empty clipboard afterwards means no copy happened in this row.
    EmptyTheClipboard();
    const TDialogScenario run = RunDialogScenario("dialog-detailed", [&](HWND window, DWORD) {
      // Each click flips one box's state, given in the row.
      for (int id : row.clicks) ClickButton(window, id);
      ClickButton(window, IDC_DETAILED_OK);
    });
    ASSERT_TRUE(run.shown) << Dump(run.run);
    EXPECT_EQ(run.seen.caption, "Error occurred");
    const SeenControl* message = run.seen.Control(IDC_DETAILED_MESSAGE);
    ASSERT_NE(message, nullptr) << "the detailed dialog, not the message box";
    EXPECT_TRUE(message->text.starts_with("Access violation at address ")) << message->text;
    // The dialog must show all five controls.
    for (int id : {IDC_DETAILED_SEND, IDC_DETAILED_SCREENSHOT, IDC_DETAILED_COPY,
                   IDC_DETAILED_DETAILS, IDC_DETAILED_OK}) {
      ASSERT_NE(run.seen.Control(id), nullptr) << id;
      EXPECT_TRUE(run.seen.Control(id)->visible) << id;
    }
    EXPECT_EQ(run.run.ExitCode, kAccessViolation) << Dump(run.run);
    // The delivery and screenshot stages are present exactly when their boxes were left checked.
    EXPECT_EQ(run.run.Has("engine stage deliver"), row.delivered) << Dump(run.run);
    EXPECT_EQ(run.run.Has("engine stage save screenshot"), row.screenshot) << Dump(run.run);
    EXPECT_NE(run.log.find("2.7 ID"), std::string::npos) << "the report is in the log";
    // The clipboard holds the report as it was logged (with the sections
    // added after the exception's event), only when the copy box was checked.
    const std::string clipboard = ClipboardText();
    if (row.copied) {
      // The clipboard must begin with the report's first block, up to its first blank line,
      // because the logged copy has sections added after the one the event saw.
      EXPECT_TRUE(clipboard.starts_with(run.run.Report.substr(0, run.run.Report.find("\r\n\r\n"))))
          << clipboard.substr(0, 200);
      EXPECT_NE(clipboard.find("\r\nCall Stack Information:\r\n"), std::string::npos);
      // The whole clipboard text must occur unchanged in the log.
      EXPECT_NE(run.log.find(clipboard), std::string::npos) << "the logged report";
    } else {
      // With copy unchecked, ClipboardText must return exactly an empty string.
      EXPECT_EQ(clipboard, "");
    }
  }
}

// Clicks the "click here." part of the classic dialog's details link and expects the detailed
// dialog to open already expanded, with both dialogs counting as one dialog stage.
TEST(Handling, ClassicDialog_ItsDetailsLinkOpensTheDetailedDialogExpanded) {
  SeenDialog detailed;
  const TDialogScenario run = RunDialogScenario("dialog-link", [&](HWND window, DWORD process) {
    const SeenDialog classic = ReadDialog(window);
    const SeenControl* link = classic.Control(IDC_CLASSIC_DETAILS);
    ASSERT_NE(link, nullptr);
    ASSERT_TRUE(link->visible);
    // "click here." follows the lead text and a space, in the message font.
    NONCLIENTMETRICSA metrics{};
    metrics.cbSize = sizeof metrics;
    SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    // The font and screen DC are released in reverse order once the width is known, with the old
    // font selected back before the DC is released.
    HFONT font = CreateFontIndirectA(&metrics.lfMessageFont);
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    const std::string lead = "To see what data the error report contains, ";
    SIZE size{};
    GetTextExtentPoint32A(dc, lead.c_str(), static_cast<int>(lead.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    DeleteObject(font);
    // The point lies 4 pixels past the lead text's end and 4 pixels below the control's top,
    // inside the link word's area.
    POINT at{link->rect.left + size.cx + 4, link->rect.top + 4};
    ClientToScreen(window, &at);
    // Moves the real cursor there too, in case the link checks the cursor position as well as the
    // posted coordinates.
    SetCursorPos(at.x, at.y);
    HWND control = GetDlgItem(window, IDC_CLASSIC_DETAILS);
    // The point goes from dialog client to screen coordinates and then into the link control's
    // client coordinates, the frame mouse messages use.
    ScreenToClient(control, &at);
    PostMessageA(control, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    PostMessageA(control, WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
    // The classic dialog must close first; the next window with the same caption is then the
    // detailed one.
    ASSERT_TRUE(WaitUntilGone(window));
    HWND next = WaitForDialog(process, "Error occurred", 120000);
    ASSERT_NE(next, nullptr);
    // Forces a paint so that ReadDialog sees the expanded layout.
    PaintNow(next);
    detailed = ReadDialog(next);
    ClickButton(next, IDC_DETAILED_OK);
  });
  ASSERT_TRUE(run.shown) << Dump(run.run);
  ASSERT_NE(detailed.Control(IDC_DETAILED_TABS), nullptr) << "the detailed dialog came next";
  EXPECT_TRUE(detailed.Control(IDC_DETAILED_TABS)->visible) << "already expanded";
  // Once expanded, the details button is hidden.
  EXPECT_FALSE(detailed.Control(IDC_DETAILED_DETAILS)->visible) << "without the details button";
  EXPECT_EQ(run.run.ExitCode, kAccessViolation) << Dump(run.run);
  EXPECT_EQ(Actions(run.run),
            (std::vector<std::string>{
                "ExceptionActionNotify action=0", "ExceptionActionNotify action=1",
                "ExceptionActionNotify action=2", "ExceptionActionNotify action=3"}))
      << "one dialog stage for both dialogs\n"
      << Dump(run.run);
}

namespace {

// One row of the report's call stack table, its cells without padding.
struct TStackRow {
  // The six cells of a stack row, in column order; ExceptionThreadRows fills them only from lines
  // that have exactly six cells.
  std::string Address, Module, Unit, Class, Procedure, Line;
};

// Removes leading and trailing blanks only. For "  ab  ", first is 2 and the last non-blank is 3,
// so the length is 3+1-2=2, giving "ab"; an all-blank cell becomes empty.
std::string Trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') + 1 - first);
}

// The rows of the faulting thread's block ("|*Exception Thread: ...").
std::vector<TStackRow> ExceptionThreadRows(const std::string& report) {
  std::vector<TStackRow> rows;
  std::size_t at = report.find("\r\n|*Exception Thread:");
  if (at == std::string::npos) return rows;
  // Skips past the header's underline, so row reading starts on the line after it.
  at = report.find("\r\n|--", at + 2);  // the line under the header
  // at always points at the CRLF before the line being read, which is why each line starts at
  // at+2.
  for (at = report.find("\r\n", at + 2); at != std::string::npos;) {
    const std::size_t end = report.find("\r\n", at + 2);
    const std::string line = report.substr(at + 2, end - at - 2);
    // Reading stops at the block's closing rule, at a short line, or where column 9 is not a bar,
    // meaning the first cell is not exactly eight characters wide.
    if (line.rfind("|--", 0) == 0 || line.size() < 10 || line[9] != '|') break;
    std::vector<std::string> cells;
    // Cells begin after the leading bar, and each later bar closes one cell; any text after the
    // last bar is ignored.
    for (std::size_t from = 1, bar; (bar = line.find('|', from)) != std::string::npos;
         from = bar + 1)
      cells.push_back(Trimmed(line.substr(from, bar - from)));
    // Lines without exactly six cells are skipped without ending the scan.
    if (cells.size() == 6)
      rows.push_back({cells[0], cells[1], cells[2], cells[3], cells[4], cells[5]});
    at = end;
  }
  return rows;
}

// CRC-16/XMODEM computed bit by bit, as the bug identifier is defined.
std::string Crc16Hex(const std::string& text) {
  unsigned crc = 0;
  for (unsigned char byte : text) {
    // Each byte enters the high half of the register, and its eight bits are then shifted out most
    // significant first.
    crc ^= unsigned{byte} << 8;
    for (int bit = 0; bit < 8; ++bit)
      crc = (crc & 0x8000) ? ((crc << 1) ^ 0x1021) & 0xFFFF : (crc << 1) & 0xFFFF;
  }
  char hex[5];
  // Always four uppercase hex digits with leading zeros, to compare with the report's identifier
  // text.
  std::snprintf(hex, sizeof hex, "%04X", crc);
  return hex;
}

}  // namespace

// The host is built with debug information at two optimization levels, o0 and o2. The faulting
// thread's stack must list each marked routine, innermost first, with its unit and marked line,
// and the report's identifier must match a CRC over those rows.
TEST(Handling, HostBuiltWithDebugInformation_ItsReportNamesEachNestedRoutineWithItsLine) {
  const struct {
    const char* host;
    const char* scenario;
    const char* outermost;  // the routine the thread started in
  } cases[] = {
      {"nested_fault_host_o0.exe", "nested-main", "main"},
      {"nested_fault_host_o2.exe", "nested-main", "main"},
      {"nested_fault_host_o2.exe", "nested-thread", "ProjectThread"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.host) + " " + c.scenario);
    const TScenario run = RunScenario(c.scenario, c.host);
    EXPECT_EQ(run.ExitCode, kAccessViolation) << Dump(run);
    const std::vector<TStackRow> rows = ExceptionThreadRows(run.Report);
    ASSERT_FALSE(rows.empty()) << run.Report;
    // The lines the host marked, innermost first as the stack lists them.
    const std::vector<std::string> frames = {"WriteRecord", "storage::ReadSection",
                                             "TProject::OpenDocument", "LoadProject", c.outermost};
    // Each frame is searched only from the row after the previous match, so the frames have to
    // appear in this order.
    std::size_t next = 0;
    for (const std::string& frame : frames) {
      SCOPED_TRACE(frame);
      const auto marks = run.Lines("host: line " + frame + " ");
      ASSERT_EQ(marks.size(), 1u) << Dump(run);
      // The host logs "host: line <frame> <number>", and the number is the last blank-separated
      // token.
      const std::string line = marks[0].substr(marks[0].rfind(' ') + 1);
      // Splits at the last "::". "storage::ReadSection" gives owner "storage" and routine
      // "ReadSection"; a plain name gives an empty owner, matching an empty Class cell.
      const std::size_t split = frame.rfind("::");
      const std::string owner = split == std::string::npos ? "" : frame.substr(0, split);
      const std::string routine = split == std::string::npos ? frame : frame.substr(split + 2);
      const auto found = std::find_if(rows.begin() + next, rows.end(), [&](const TStackRow& row) {
        return row.Procedure == routine && row.Class == owner;
      });
      ASSERT_NE(found, rows.end()) << run.Report;
      EXPECT_EQ(found->Module, std::string(c.host));
      EXPECT_EQ(found->Unit, "NestedFaultHost.cpp");
      // The line cell is the number followed by a bracketed part; the number before '[' must equal
      // the line the host marked.
      EXPECT_EQ(found->Line.substr(0, found->Line.find('[')), line) << run.Report;
      EXPECT_NE(found->Line.find('['), std::string::npos);
      next = static_cast<std::size_t>(found - rows.begin()) + 1;
    }
    // The first row must be the faulting routine itself.
    EXPECT_EQ(rows[0].Procedure, "WriteRecord") << "the faulting address is the first row";
    // The host's own DWARF names its code; it does not make the host's
    // default options the ones in effect: the engine's module keeps its own.
    const auto notified = run.Lines("ExceptionNotify ");
    ASSERT_EQ(notified.size(), 1u) << Dump(run);
    EXPECT_NE(notified[0].find(" options=handling_probe.dll"), std::string::npos) << notified[0];
    // The identifier follows from the rows with lines: unit, class, routine
    // and the line's distance from the routine's first line.
    std::string text =
        ItemValue(run.Report, "1.2") + ItemValue(run.Report, "2.3") + ItemValue(run.Report, "2.5");
    for (const TStackRow& row : rows) {
      // Only rows with a line number count; rows without one add nothing to the text.
      if (row.Line.empty()) continue;
      const std::size_t open = row.Line.find('[');
      // Keeps what lies between '[' and the cell's last character. For "57[4]", open is 2 and the
      // length is 5-2-2=1, giving "4".
      text += row.Unit + row.Class + row.Procedure +
              row.Line.substr(open + 1, row.Line.size() - open - 2);
    }
    EXPECT_EQ(ItemValue(run.Report, "2.7"), Crc16Hex(text)) << run.Report;
  }
}
