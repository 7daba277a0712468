// What the detailed dialog shows of the report fixture's exception: the
// sections of its report, its call stack, threads, modules and processes.
#pragma once

#include "dialogs/detailed/EDetailedPages.h"
#include "report/EReportText.h"
#include "tests/report/ReportFixture.h"

inline TDetailedContent DetailedContentOf(TReportFixture& fixture, const TBugReport& report) {
  TDetailedContent content;
  content.GeneralText = report.GeneralText;
  content.AssemblerText = report.AssemblerText;
  content.CpuText = report.CpuText;
  content.Stack = &fixture.Stack;
  content.Threads = &fixture.Threads;
  content.Modules = &fixture.Snapshot;
  content.Processes = &fixture.Snapshot;
  return content;
}
