// Leak detection in real processes: the leak hosts (built with
// vipc_carry_engine and leak detection on) leak, free twice or overrun on
// purpose; the engine's report reaches the log file the test names.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/MessageWindowWatcher.h"
#include "tests/support/ReportItems.h"
#include "tests/support/TempFolder.h"

namespace {

struct TLeakRun {
  ChildOutcome Outcome;
  unsigned long ProcessId = 0;
  std::string Log;
  unsigned WidgetSize = 0;  // as the host prints them
  unsigned MemberWidgetSize = 0;
};

TLeakRun RunLeakHost(const std::string& host, const std::string& scenario,
                     MessageWindowWatcher** watcher = nullptr) {
  TempFolder folder;
  const std::string log = folder.Path() + "leaks.elf";
  SetEnvironmentVariableA("VIPC_LEAK_LOG", log.c_str());
  TLeakRun run;
  {
    RunningChild child(host + " " + scenario);
    run.ProcessId = child.ProcessId();
    std::unique_ptr<MessageWindowWatcher> answering;
    if (watcher) {
      answering = std::make_unique<MessageWindowWatcher>("Error", run.ProcessId);
      *watcher = answering.get();
    }
    run.Outcome = child.Finish(120000);
    if (watcher) {
      static std::vector<std::unique_ptr<MessageWindowWatcher>> kept;
      kept.push_back(std::move(answering));
    }
  }
  SetEnvironmentVariableA("VIPC_LEAK_LOG", nullptr);
  run.Log = ReadFileBytes(log);
  std::sscanf(run.Outcome.output.c_str(), "widget=%u member=%u", &run.WidgetSize,
              &run.MemberWidgetSize);
  return run;
}

std::string LeakMessage(unsigned size, unsigned count) {
  return "Memory Leak: Total size=" + std::to_string(size) + " - Count=" + std::to_string(count) +
         ".";
}

std::string LeakHeader(const std::string& type, unsigned size, unsigned count) {
  return "|+Memory Leak: Type=" + type + "; Total size=" + std::to_string(size) +
         "; Count=" + std::to_string(count) + " ";
}

struct TLeakCase {
  const char* Host;
  const char* Scenario;
  // The expected report, from the sizes the host prints.
  unsigned (*Size)(const TLeakRun& run);
  unsigned Count;
  // One stack header per leak, and a routine its stack names.
  std::vector<std::string> (*Headers)(const TLeakRun& run);
  const char* Routine;
  const char* AbsentRoutine;
};

TEST(Leaks, ReportAtExit_OneLeakPerPlaceAndSizeWithTypeSizeCountAndStack) {
  const TLeakCase cases[] = {
      {"leak_host.exe", "objects", [](const TLeakRun& r) { return 10 * r.WidgetSize; }, 10,
       [](const TLeakRun& r) {
         return std::vector<std::string>{LeakHeader("TLeakyWidget", 10 * r.WidgetSize, 10)};
       },
       "LeakTenWidgets", nullptr},
      // 2000 blocks of one place: the report keeps 1025 of them.
      {"leak_host.exe", "many", [](const TLeakRun&) { return 1025u * 16; }, 1025,
       [](const TLeakRun&) {
         return std::vector<std::string>{LeakHeader("Data", 1025 * 16, 1025)};
       },
       "Leak2000Blocks", nullptr},
      // The leak of the routine without lines is left out.
      {"leak_host.exe", "noline", [](const TLeakRun&) { return 24u; }, 1,
       [](const TLeakRun&) { return std::vector<std::string>{LeakHeader("Data", 24, 1)}; },
       "LeakOneBlockWithLines", "LeakWithoutLines"},
      // Children grouped: the member block is folded into its object.
      {"leak_host.exe", "children", [](const TLeakRun& r) { return r.MemberWidgetSize + 40; }, 1,
       [](const TLeakRun& r) {
         return std::vector<std::string>{
             LeakHeader("TWidgetWithMember", r.MemberWidgetSize + 40, 1)};
       },
       "LeakWidgetWithMember", nullptr},
      // Without grouping, the member block is a leak of its own.
      {"leak_host_plain.exe", "children", [](const TLeakRun& r) { return r.MemberWidgetSize + 40; },
       2,
       [](const TLeakRun& r) {
         return std::vector<std::string>{LeakHeader("TWidgetWithMember", r.MemberWidgetSize, 1),
                                         LeakHeader("Data", 40, 1)};
       },
       "LeakWidgetWithMember", nullptr},
      // Eight threads at once: exactly the 24 blocks they leaked on purpose.
      {"leak_host.exe", "threads", [](const TLeakRun&) { return 24u * 24; }, 24,
       [](const TLeakRun&) { return std::vector<std::string>{LeakHeader("Data", 24 * 24, 24)}; },
       "LeakFromThread", nullptr},
  };
  for (const TLeakCase& c : cases) {
    SCOPED_TRACE(std::string(c.Host) + " " + c.Scenario);
    const TLeakRun run = RunLeakHost(c.Host, c.Scenario);
    EXPECT_EQ(run.Outcome.exitCode, 0u) << run.Outcome.output;
    ASSERT_NE(run.WidgetSize, 0u) << run.Outcome.output;
    EXPECT_EQ(Occurrences(run.Log, "  2.5 Type          : EMemoryLeak\r\n"), 1u) << run.Log;
    EXPECT_EQ(ItemValue(run.Log, "2.6"), LeakMessage(c.Size(run), c.Count));
    const std::vector<std::string> headers = c.Headers(run);
    EXPECT_EQ(Occurrences(run.Log, "|+Memory Leak: "), headers.size()) << run.Log;
    for (const std::string& header : headers) EXPECT_EQ(Occurrences(run.Log, header), 1u) << header;
    EXPECT_NE(run.Log.find(std::string("|") + c.Routine), std::string::npos) << run.Log;
    EXPECT_NE(run.Log.find("LeakHost.cpp"), std::string::npos);
    if (c.AbsentRoutine) {
      EXPECT_EQ(run.Log.find(c.AbsentRoutine), std::string::npos) << run.Log;
    }
  }
}

TEST(Leaks, NothingLeaked_NoReport) {
  const TLeakRun run = RunLeakHost("leak_host.exe", "none");
  EXPECT_EQ(run.Outcome.exitCode, 0u);
  EXPECT_EQ(run.Log, "");
}

// The report stage loads the options the program had at the engine's
// shutdown (the log file it chose at run time) from the saved file, which is
// gone at the end.
TEST(Leaks, SavedOptions_UsedByTheReportThenDeleted) {
  const TLeakRun run = RunLeakHost("leak_host.exe", "objects");
  ASSERT_NE(run.Log, "");
  char folder[MAX_PATH + 1] = {};
  GetTempPathA(sizeof folder, folder);
  char pattern[64];
  std::snprintf(pattern, sizeof pattern, "%08lX*.bin", run.ProcessId);
  WIN32_FIND_DATAA found;
  const HANDLE search = FindFirstFileA((std::string(folder) + pattern).c_str(), &found);
  EXPECT_EQ(search, INVALID_HANDLE_VALUE) << found.cFileName;
  if (search != INVALID_HANDLE_VALUE) FindClose(search);
}

struct TBlockErrorCase {
  const char* Host;
  const char* Scenario;
  const char* Type;  // none: no report
  const char* Message;
};

TEST(Leaks, BlockErrors_RaisedWithLeakCheckBlocksOnly) {
  const TBlockErrorCase cases[] = {
      {"leak_host.exe", "multifree", "EMultiFree", "Multi Free memory leak."},
      {"leak_host_plain.exe", "multifree", nullptr, nullptr},
      {"leak_host.exe", "overrun", "EMemoryOverrun", "Memory Overrun leak."},
  };
  for (const TBlockErrorCase& c : cases) {
    SCOPED_TRACE(std::string(c.Host) + " " + c.Scenario);
    const TLeakRun run = RunLeakHost(c.Host, c.Scenario);
    EXPECT_EQ(run.Outcome.exitCode, 0u) << run.Outcome.output;
    EXPECT_NE(run.Outcome.output.find("done"), std::string::npos) << run.Outcome.output;
    if (!c.Type) {
      EXPECT_EQ(run.Log, "");
      continue;
    }
    EXPECT_EQ(Occurrences(run.Log, "  2.5 Type"), 1u) << run.Log;
    EXPECT_EQ(ItemValue(run.Log, "2.5"), c.Type);
    EXPECT_EQ(ItemValue(run.Log, "2.6"), c.Message);
  }
}

// Built against the shared C++ runtime DLL: the module does not track and
// says why.
TEST(Leaks, SharedRuntime_NeverTracksAndSaysWhy) {
  MessageWindowWatcher* watcher = nullptr;
  const TLeakRun run = RunLeakHost("leak_host_shared.exe", "objects", &watcher);
  EXPECT_EQ(run.Outcome.exitCode, 0u) << run.Outcome.output;
  EXPECT_EQ(run.Log, "");
  ASSERT_TRUE(watcher);
  EXPECT_EQ(watcher->Texts(),
            std::vector<std::string>{
                "The \"Memory Leaks Catches\" is disabled in the \"leak_host_shared.exe\" module, "
                "because compiled with RunTime-Packages."});
}

}  // namespace
