// The report's kept facts on the live process: a report built with the
// engine session's cache reads as the one built with the cache off (outside
// the items that change with time), a process started between two reports
// is in the second, and a printer query that never returns costs the report
// its bound and the item its unknown value.
#include <gtest/gtest.h>

#include <windows.h>

#include <sstream>
#include <string>
#include <vector>

#include "callstack/EStackLive.h"
#include "platform/memory/LiveMemory.h"
#include "report/EReportFactsCache.h"
#include "report/EReportLive.h"
#include "report/EReportText.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/LineDiff.h"
#include "tests/support/LiveFault.h"
#include "tests/support/NamedEvent.h"

namespace {

std::string ReportWith(const TLiveFaultCase& live, TReportFactsCache& cache,
                       TSystemFunctionLookup lookup = SystemFunction) {
  const TDovaroModuleOptions options;  // modules, processes, assembler and CPU on
  TLiveReportSources sources(&cache, lrRefreshFirst, std::move(lookup));
  return BuildBugReport(live.Exception, sources.Sources(options, *live.Stack)).Text;
}

// The report up to its CPU section (whose stack dump reads the test's own
// stack, reused since the capture), with what changes from one moment to the
// next masked: free memory and disk, the system's up time, the processes'
// memory and thread counts. A processes row is compared cell by cell, since
// a wider count widens its column.
std::string WithoutMomentaryItems(const std::string& report) {
  const std::string text = report.substr(0, report.find("\r\nRegisters:\r\n"));
  std::istringstream lines(text);
  std::string line, kept;
  bool processes = false;
  while (std::getline(lines, line)) {
    if (line.starts_with("Processes Information:")) processes = true;
    if (line.starts_with("Assembler Information:")) processes = false;
    for (const char* item : {"  5.3 ", "  5.5 ", "  5.6 "}) {
      if (line.starts_with(item)) line = item;
    }
    if (processes && line.starts_with('-')) continue;
    if (processes && line.starts_with('|')) {
      std::vector<std::string> cells;
      std::istringstream row(line);
      for (std::string cell; std::getline(row, cell, '|');) {
        const auto end = cell.find_last_not_of(' ');
        cells.push_back(end == std::string::npos ? std::string() : cell.substr(0, end + 1));
      }
      if (cells.size() > 7) cells[5] = cells[7] = "#";  // memory, threads
      line.clear();
      for (const std::string& cell : cells) line += cell + '|';
    }
    kept += line + '\n';
  }
  return kept;
}

// A processes row of the report whose first cell is `processId`.
bool ListsProcess(const std::string& report, unsigned long processId) {
  const std::string id = "\r\n|" + std::to_string(processId) + ' ';
  const std::string alone = "\r\n|" + std::to_string(processId) + '|';
  return report.find(id) != std::string::npos || report.find(alone) != std::string::npos;
}

}  // namespace

TEST(ReportFactsCache, FirstAndLaterReport_ReadAsWithTheCacheOff) {
  TLiveFaultCase live;
  CaptureLiveFault(live);
  TReportFactsCache cache, off(false);
  const std::string first = ReportWith(live, cache);  // gathers what the cache keeps
  const std::string later = ReportWith(live, cache);  // takes it from there
  const std::string reference = ReportWith(live, off);
  EXPECT_EQ(LineDiff(WithoutMomentaryItems(reference), WithoutMomentaryItems(first)), "");
  EXPECT_EQ(LineDiff(WithoutMomentaryItems(reference), WithoutMomentaryItems(later)), "");
  EXPECT_TRUE(ListsProcess(later, GetCurrentProcessId())) << "the processes table is there";
}

TEST(ReportFactsCache, ProcessStartedBetweenTwoReports_IsInTheSecond) {
  TLiveFaultCase live;
  CaptureLiveFault(live);
  TReportFactsCache cache, off(false);
  ReportWith(live, cache);
  TNamedEvent ready("facts-cache", "ready"), start("facts-cache", "start");
  // A second program of the build that says when it runs and then waits.
  RunningChild child("log_writer.exe " + QuoteArgument(ProgramFolder() + "unused.elf") + " " +
                     ready.Name() + " " + start.Name() + " 0 1");
  ASSERT_EQ(WaitForSingleObject(ready.Handle(), 120000), WAIT_OBJECT_0) << child.Finish(0).output;
  const std::string later = ReportWith(live, cache);
  const std::string reference = ReportWith(live, off);
  SetEvent(start.Handle());
  const ChildOutcome outcome = child.Finish();
  EXPECT_EQ(outcome.exitCode, 0u) << outcome.output;
  ASSERT_TRUE(ListsProcess(later, child.ProcessId())) << later;
  const std::string row = later.substr(later.find("\r\n|" + std::to_string(child.ProcessId())));
  const std::string line = row.substr(2, row.find("\r\n", 2) - 2);
  EXPECT_NE(line.find("|log_writer.exe"), std::string::npos) << line;
  EXPECT_EQ(LineDiff(WithoutMomentaryItems(reference), WithoutMomentaryItems(later)), "");
}

TEST(ReportFactsCache, KeptItem_StandsOnlyForItsStampAndNotWhenOff) {
  TReportFactsCache cache, off(false);
  cache.KeepItem(siProcessor, "boot 1", "Intel(R) Core(TM) i5");
  off.KeepItem(siProcessor, "boot 1", "Intel(R) Core(TM) i5");
  EXPECT_EQ(cache.FindItem(siProcessor, "boot 1"), "Intel(R) Core(TM) i5");
  EXPECT_EQ(cache.FindItem(siProcessor, "boot 2"), std::nullopt) << "another stamp: read again";
  EXPECT_EQ(cache.FindItem(siVideoCard, "boot 1"), std::nullopt);
  EXPECT_EQ(off.FindItem(siProcessor, "boot 1"), std::nullopt);
  EXPECT_EQ(off.Processes(), nullptr);
}

namespace {

// A default-printer query that does not return until the test lets it.
HANDLE printerEntered = nullptr;
HANDLE printerRelease = nullptr;

BOOL WINAPI HangingDefaultPrinter(LPSTR, LPDWORD) {
  SetEvent(printerEntered);
  WaitForSingleObject(printerRelease, INFINITE);
  return FALSE;
}

// The system's functions with `Replacement` in place of GetDefaultPrinterA.
template <BOOL(WINAPI* Replacement)(LPSTR, LPDWORD)>
void* WithDefaultPrinter(const char* library, const char* name) {
  if (std::string(name) == "GetDefaultPrinterA") return reinterpret_cast<void*>(Replacement);
  return SystemFunction(library, name);
}

}  // namespace

TEST(ReportFactsCache, PrinterQueryThatNeverReturns_ReportArrivesWithThePrinterEmpty) {
  printerEntered = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  printerRelease = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  TLiveFaultCase live;
  CaptureLiveFault(live);
  TReportFactsCache cache;
  const std::string report = ReportWith(live, cache, &WithDefaultPrinter<&HangingDefaultPrinter>);
  EXPECT_EQ(WaitForSingleObject(printerEntered, 0), WAIT_OBJECT_0) << "the query was asked";
  const auto printer = report.find("5.11 Printer");
  ASSERT_NE(printer, std::string::npos) << report;
  const std::string line = report.substr(printer, report.find("\r\n", printer) - printer);
  EXPECT_EQ(line.substr(line.find(':') + 1).find_first_not_of(' '), std::string::npos) << line;
  EXPECT_NE(report.find("\r\nRegisters:\r\n"), std::string::npos) << "the report is whole";
  // While the query still hangs, the next report does not wait for it again.
  TLiveSystemInfo next(&WithDefaultPrinter<&HangingDefaultPrinter>, &cache);
  EXPECT_EQ(next.Value(siPrinter), "");
  SetEvent(printerRelease);  // the query returns; the worker's thread goes on
}

namespace {

DWORD printerQueryThread = 0;

BOOL WINAPI RecordingDefaultPrinter(LPSTR, LPDWORD) {
  printerQueryThread = GetCurrentThreadId();
  return FALSE;
}

}  // namespace

TEST(ReportFactsCache, PrinterQuery_RunsOnTheCachesOwnThread) {
  TReportFactsCache cache;
  printerQueryThread = 0;
  EXPECT_EQ(TLiveSystemInfo(&WithDefaultPrinter<&RecordingDefaultPrinter>, &cache).Value(siPrinter),
            "");
  ASSERT_NE(printerQueryThread, 0u) << "the query was asked";
  EXPECT_NE(printerQueryThread, GetCurrentThreadId());
  // Handling counts it among the engine's threads, neither paused nor listed.
  EXPECT_TRUE(cache.IsOwnThread(printerQueryThread));
  EXPECT_FALSE(cache.IsOwnThread(GetCurrentThreadId()));
}
