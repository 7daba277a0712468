// Hard faults in real processes: a host that carries the engine (through
// handling_probe.dll, with the engine's own report and log stages and no
// dialog) faults in a way that leaves little to work with. Each must end by
// itself with the exception's code: with a report in the log and the log's
// earlier reports intact, or, where a lock another thread holds stops the
// report, when the engine's watchdog sees no progress for its bound. The same
// host without the module is the reference.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "exceptionlog/EngineGuard.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempFolder.h"

namespace {

constexpr unsigned long kAccessViolation = 0xC0000005;
constexpr unsigned long kStackOverflow = 0xC00000FD;
constexpr unsigned long kAbortExit = 3;
constexpr unsigned long kHostExit = 7;  // the host's own ExitProcess

// A host that hangs is ended here: the watchdog's bound three times over and
// a minute more for a slow machine. Reaching it fails the row.
constexpr unsigned long kRunLimitMs = 3 * kHandlingStallBoundMs + 60000;

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// Whether `earlier`'s lines all come in `later`, in their order.
bool KeptInOrder(const std::vector<std::string>& earlier, const std::vector<std::string>& later) {
  std::size_t at = 0;
  for (const std::string& line : earlier) {
    while (at < later.size() && later[at] != line) ++at;
    if (at == later.size()) return false;
    ++at;
  }
  return true;
}

std::size_t Reports(const std::string& log) {
  std::size_t count = 0;
  for (std::size_t at = log.find("2.7 ID"); at != std::string::npos;
       at = log.find("2.7 ID", at + 1))
    ++count;
  return count;
}

// The value of a report item ("  2.5 Type          : EAccessViolation") in
// the last report of the log.
std::string LastItem(const std::string& log, const std::string& item) {
  const std::size_t at = log.rfind("\r\n  " + item + " ");
  if (at == std::string::npos) return "(no item " + item + ")";
  const std::size_t from = log.find(": ", at) + 2;
  return log.substr(from, log.find("\r\n", from) - from);
}

struct THostRun {
  unsigned long ExitCode = 0;
  bool TimedOut = false;
  double Seconds = 0;
  std::vector<std::string> Journal;
  std::string Output;
};

THostRun RunHost(const std::string& arguments, const std::string& folder) {
  const std::string journal = folder + "journal.txt";
  DeleteFileA(journal.c_str());
  SetEnvironmentVariableA("VIPC_HANDLING_JOURNAL", journal.c_str());
  SetEnvironmentVariableA("VIPC_HANDLING_LOG", (folder + "host.elf").c_str());
  const ULONGLONG start = GetTickCount64();
  const ChildOutcome outcome = RunChild("hard_fault_host.exe " + arguments, kRunLimitMs);
  THostRun run;
  run.Seconds = static_cast<double>(GetTickCount64() - start) / 1000;
  run.ExitCode = outcome.exitCode;
  run.TimedOut = outcome.timedOut;
  run.Output = outcome.output;
  run.Journal = LinesOf(ReadFileBytes(journal));
  SetEnvironmentVariableA("VIPC_HANDLING_JOURNAL", nullptr);
  SetEnvironmentVariableA("VIPC_HANDLING_LOG", nullptr);
  return run;
}

std::string Dump(const THostRun& run) {
  std::string text = "journal:\n";
  for (const std::string& line : run.Journal) text += "  " + line + "\n";
  return text + "output:\n" + run.Output;
}

std::vector<std::string> Lines(const THostRun& run, const std::string& start) {
  std::vector<std::string> lines;
  for (const std::string& line : run.Journal) {
    if (line.rfind(start, 0) == 0) lines.push_back(line);
  }
  return lines;
}

// Named events the host and the probe share for one run.
class TRunEvents {
 public:
  TRunEvents() {
    const std::string id = std::to_string(GetCurrentProcessId()) + "_" + std::to_string(++counter_);
    notify_ = "vipc_hard_fault_notify_" + id;
    held_ = "vipc_hard_fault_loader_" + id;
    SetEnvironmentVariableA("VIPC_HANDLING_NOTIFY_EVENT", notify_.c_str());
    SetEnvironmentVariableA("VIPC_LOADER_HELD_EVENT", held_.c_str());
  }
  ~TRunEvents() {
    SetEnvironmentVariableA("VIPC_HANDLING_NOTIFY_EVENT", nullptr);
    SetEnvironmentVariableA("VIPC_LOADER_HELD_EVENT", nullptr);
  }
  TRunEvents(const TRunEvents&) = delete;
  TRunEvents& operator=(const TRunEvents&) = delete;

 private:
  static inline int counter_ = 0;
  std::string notify_, held_;
};

enum class TEnd {
  kReport,         // a report of the fault in the log
  kReportOrBound,  // a report where the held lock allows it, else the watchdog's end
  kHostsExit,      // the host ends the process itself during the handling
};

}  // namespace

TEST(HardFaults, EachEndsWithItsCodeAndAReportOrWithinTheWatchdogsBound) {
  struct TRow {
    const char* scenario;
    unsigned long code;  // with the engine
    TEnd end;
    const char* className;  // of the report, when there is one
    bool reference;         // run without the engine too (where that does not hang)
  };
  // Not rows here: a stack pointer into a tiny region ("stack-tiny"), where
  // Wine itself ends with a signal, with the engine or without it; and no
  // address space left ("no-address-space"), where under Wine the end of
  // any thread (the engine's handling thread, or one of the program's)
  // needs address space to load the system's unwinder, and fails.
  const TRow rows[] = {
      {"recursion-thread", kStackOverflow, TEnd::kReport, "EStackOverflow", true},
      {"recursion-main", kStackOverflow, TEnd::kReport, "EStackOverflow", true},
      {"heap-corrupt-crt", kAccessViolation, TEnd::kReport, "EAccessViolation", true},
      {"heap-corrupt-process", kAccessViolation, TEnd::kReportOrBound, "EAccessViolation", true},
      {"unload-race", kAccessViolation, TEnd::kReport, "EAccessViolation", true},
      {"heap-lock-other", kAccessViolation, TEnd::kReportOrBound, "EAccessViolation", false},
      {"heap-lock-self", kAccessViolation, TEnd::kReportOrBound, "EAccessViolation", false},
      {"loader-lock", kAccessViolation, TEnd::kReportOrBound, "EAccessViolation", false},
      {"garbage-chain", kAccessViolation, TEnd::kReport, "EAccessViolation", true},
      {"stack-overwritten", kAccessViolation, TEnd::kReport, "EAccessViolation", true},
      {"stack-random", kAccessViolation, TEnd::kReport, "EAccessViolation", true},
      {"sixteen", kAccessViolation, TEnd::kReport, "EAccessViolation", true},
      {"exit-during-handling", kHostExit, TEnd::kHostsExit, "EAccessViolation", true},
      {"abort", kAbortExit, TEnd::kReport, "EProgramAborted", true},
      {"terminate", kAbortExit, TEnd::kReport, "EProgramAborted", true},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.scenario);
    TempFolder folder;
    const TRunEvents events;
    // An earlier report in the log, which the hard fault must leave alone.
    const THostRun seed = RunHost("seed", folder.Path());
    ASSERT_EQ(seed.ExitCode, kAccessViolation) << Dump(seed);
    const std::string earlier = ReadFileBytes(folder.Path() + "host.elf");
    ASSERT_EQ(Reports(earlier), 1u) << earlier;

    const THostRun reference =
        row.reference ? RunHost(std::string(row.scenario) + " --no-engine", folder.Path())
                      : THostRun{};
    const THostRun run = RunHost(row.scenario, folder.Path());
    const std::string log = ReadFileBytes(folder.Path() + "host.elf");
    const bool reported = Reports(log) > 1;
    char referenceEnd[32] = "hangs (not run)";
    if (row.reference) {
      std::snprintf(referenceEnd, sizeof referenceEnd, reference.TimedOut ? "hung" : "exit %08lX",
                    reference.ExitCode);
    }
    std::printf("[ %-20s ] exit %08lX in %5.1f s, %s; without the engine: %s\n", row.scenario,
                run.ExitCode, run.Seconds, reported ? "reported" : "no report", referenceEnd);
    EXPECT_FALSE(run.TimedOut) << Dump(run);
    EXPECT_EQ(run.ExitCode, row.code) << Dump(run);
    EXPECT_TRUE(KeptInOrder(LinesOf(earlier), LinesOf(log))) << "earlier reports intact\n" << log;
    if (row.end == TEnd::kReport) {
      EXPECT_TRUE(reported) << Dump(run) << log;
    }
    if (reported) {
      EXPECT_EQ(LastItem(log, "2.5"), row.className) << log;
    }
  }
}

TEST(HardFaults, SixteenThreadsFaultingAtOnce_EachFaultReportedAtMostOnce) {
  TempFolder folder;
  const TRunEvents events;
  const THostRun run = RunHost("sixteen", folder.Path());
  EXPECT_EQ(run.ExitCode, kAccessViolation) << Dump(run);
  const auto notified = Lines(run, "ExceptionNotify");
  ASSERT_FALSE(notified.empty()) << Dump(run);
  std::vector<std::string> threads;
  for (const std::string& line : notified) {
    const std::size_t at = line.find(" raise=");
    const std::string thread = line.substr(at + 7, line.find(' ', at + 7) - at - 7);
    EXPECT_EQ(std::count(threads.begin(), threads.end(), thread), 0) << Dump(run);
    threads.push_back(thread);
  }
}

TEST(HardFaults, DamagedStack_OneReportWhoseFirstRowIsTheFaultingAddress) {
  for (const char* scenario : {"garbage-chain", "stack-overwritten", "stack-random"}) {
    SCOPED_TRACE(scenario);
    TempFolder folder;
    const TRunEvents events;
    const THostRun run = RunHost(scenario, folder.Path());
    EXPECT_EQ(run.ExitCode, kAccessViolation) << Dump(run);
    EXPECT_EQ(Lines(run, "ExceptionNotify").size(), 1u) << Dump(run);
    const std::string log = ReadFileBytes(folder.Path() + "host.elf");
    ASSERT_EQ(Reports(log), 1u) << log;
    const std::string address = LastItem(log, "2.2");
    const std::size_t block = log.find("|*Exception Thread:");
    ASSERT_NE(block, std::string::npos) << log;
    const std::size_t firstRow = log.find("\r\n|", log.find("\r\n|--", block) + 2);
    EXPECT_EQ(log.substr(firstRow + 3, address.size()), address) << log;
  }
}

TEST(HardFaults, LoadingAndUnloadingWhileOtherThreadsMakeWindowCalls_CompletesEveryRound) {
  TempFolder folder;
  const THostRun run = RunHost("load-unload", folder.Path());
  std::printf("25 loads and unloads in %.1f s\n", run.Seconds);
  EXPECT_FALSE(run.TimedOut) << Dump(run);
  EXPECT_EQ(run.ExitCode, 0u) << Dump(run);
  EXPECT_EQ(Lines(run, "host: round ").size(), 25u) << Dump(run);
}
