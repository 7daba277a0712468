// The time from a dialog's creation to its first paint: the window made (its
// creation seen by a thread hook), then every paint it and its controls ask
// for done. The first timer message of the dialog marks that moment: the
// message loop hands out timer messages only once no window of the thread
// waits for its paint. Measured for the detailed dialog over a call stack of
// 20 threads and 60 modules (expanded on the call stack, modules and
// general pages, and collapsed) beside the classic dialog, the peer.
//
// Usage: dialog_bench (run in build/bin under a display, e.g. xvfb-run).
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/BenchMachine.h"
#include "dialogs/EDialogs.h"
#include "dialogs/detailed/EDetailedDialog.h"
#include "options/ECoreOptionFlags.h"
#include "report/EReportText.h"
#include "tests/dialogs/DetailedContent.h"
#include "tests/report/ReportFixture.h"

namespace {

constexpr int kRuns = 15;
constexpr int kThreads = 20;
constexpr int kFramesPerThread = 15;
constexpr int kModules = 60;
constexpr int kProcesses = 40;

using TClock = std::chrono::steady_clock;

// Shared state of one run: the two hook procedures fill it and CreationToFirstPaint reads it, so
// it is reset before each run's hooks are installed.
struct TMeasure {
  HWND Dialog = nullptr;
  TClock::time_point Created;
  TClock::time_point Painted;
  bool Done = false;
  HHOOK Creation = nullptr;
  HHOOK Messages = nullptr;
};
// Hook procedures get no user pointer, so the run's state is this one global, and only one dialog
// is measured at a time.
TMeasure measure;

// Thread CBT hook: it stamps Created when the first top-level window of dialog class "#32770" is
// made; later windows and the dialog's child controls are passed over once Dialog is set.
LRESULT CALLBACK OnCreation(int code, WPARAM w, LPARAM l) {
  if (code == HCBT_CREATEWND && !measure.Dialog) {
    const auto* create = reinterpret_cast<const CBT_CREATEWNDA*>(l);
    // Sixteen characters hold the six-character dialog class name; longer names are cut short and
    // fail the comparison.
    char className[16] = {};
    GetClassNameA(reinterpret_cast<HWND>(w), className, sizeof className);
    if (!create->lpcs->hwndParent && std::string(className) == "#32770") {
      measure.Dialog = reinterpret_cast<HWND>(w);
      measure.Created = TClock::now();
    }
  }
  // Every notification goes on down the hook chain, whether or not it was recorded.
  return CallNextHookEx(measure.Creation, code, w, l);
}

// GetMessage hook: only a timer message the dialog's loop removes from the queue counts, so a peek
// that leaves it queued stamps nothing; Done keeps the first stamp from being overwritten.
LRESULT CALLBACK OnMessage(int code, WPARAM w, LPARAM l) {
  auto* message = reinterpret_cast<MSG*>(l);
  if (code == HC_ACTION && w == PM_REMOVE && !measure.Done && measure.Dialog &&
      message->message == WM_TIMER && message->hwnd == measure.Dialog) {
    measure.Painted = TClock::now();
    measure.Done = true;
    // Asking the dialog to close once the moment is taken lets ShowExceptionDialog return and the
    // next run start.
    PostMessageA(measure.Dialog, WM_CLOSE, 0, 0);
  }
  return CallNextHookEx(measure.Messages, code, w, l);
}

// Answers every dialog callback with no action, and gives the prepared detailed dialog to any
// dialog that asks for it.
class TBenchEvents final : public IDialogEvents {
 public:
  IDetailedDialog* detailed = nullptr;
  bool CustomButtonClick() override { return false; }
  bool ConfirmTermination() override { return false; }
  void RequestTermination(std::uint8_t) override {}
  void UserEmailTyped(const std::string&) override {}
  void Warning(const std::string& text) override { std::printf("warning: %s\n", text.c_str()); }
  IDetailedDialog* DetailedDialog() override { return detailed; }
};

// One dialog shown until its first paint is done, in milliseconds.
double CreationToFirstPaint(TExceptionDialogs& dialogs, int kind, TDovaroModuleOptions& options,
                            TBenchEvents& events) {
  // Without the reset, the previous run's Dialog would stay set and the creation hook would ignore
  // the new dialog.
  measure = TMeasure();
  measure.Creation = SetWindowsHookExA(WH_CBT, &OnCreation, nullptr, GetCurrentThreadId());
  measure.Messages = SetWindowsHookExA(WH_GETMESSAGE, &OnMessage, nullptr, GetCurrentThreadId());
  TDialogException exception;
  exception.Options = &options;
  exception.Message = "Access violation at address 0040100D. Write of address 00000010.";
  exception.HandledCount = 1;
  TDialogChoices choices;
  // Blocks while the dialog runs its loop; both hooks fire inside this call on this thread.
  dialogs.ShowExceptionDialog(kind, false, false, exception, events, choices);
  UnhookWindowsHookEx(measure.Creation);
  UnhookWindowsHookEx(measure.Messages);
  // A negative time marks a run where no timer message of the dialog was seen.
  if (!measure.Done) return -1;
  return std::chrono::duration<double, std::milli>(measure.Painted - measure.Created).count();
}

// Takes a copy to sort; for 15 values index 7 is the middle one. Needs at least one value.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// kind picks the dialog shown, expanded opens it detailed, and firstTab is the page it opens on.
struct TCase {
  const char* name;
  int kind;
  bool expanded;
  int firstTab;
};

}  // namespace

int main() {
  PrintExecutionLine();
  TReportFixture fixture;
  fixture.Options.SetLogFlags(LogModulesAndProcesses | LogAssemblerAndCpu);
  // The fixture's report texts, over a call stack and lists of this size.
  fixture.Stack.Clear();
  fixture.Snapshot.ModuleRecords.clear();
  fixture.Snapshot.ProcessRecords.clear();
  for (int thread = 0; thread < kThreads; ++thread) {
    for (int frame = 0; frame < kFramesPerThread; ++frame) {
      // Each thread gets its own 0x1000 range and frames step by 0x20; thread 2, frame 3 gives
      // 0x00401000 + 0x2000 + 0x60 = 0x00403060. The 15 frames end at offset 0x1C0, so threads
      // never overlap.
      const auto address = static_cast<std::uint32_t>(0x00401000 + thread * 0x1000 + frame * 0x20);
      // Every third frame (frame % 3 == 2) lies in the kernel module, the rest in the program; the
      // thread id is 2000 plus the thread's number.
      fixture.AddRow({address, frame % 3 == 2 ? kKernelModule : kProgramModule, "Worker.cpp",
                      "TWorker", "Step", 100 + frame, frame,
                      2000u + static_cast<unsigned>(thread)});
    }
  }
  for (int i = 0; i < kModules; ++i) {
    // Module bases are 1 MB apart: module 3 starts at 0x20300000.
    fixture.Snapshot.ModuleRecords.push_back(
        {static_cast<std::uintptr_t>(0x20000000 + i * 0x100000),
         "C:\\Program Files\\Brisole\\Library" + std::to_string(i) + ".dll",
         "Brisole library " + std::to_string(i), "2.4.0." + std::to_string(i),
         static_cast<std::uint32_t>(100000 + i * 1000), FixtureDateTime(2008, 4, 14, 2, 0, 0)});
  }
  for (int i = 0; i < kProcesses; ++i) {
    fixture.Snapshot.ProcessRecords.push_back(
        {static_cast<std::uint32_t>(3000 + i * 4),
         "C:\\Program Files\\Tool" + std::to_string(i) + ".exe", "Tool", "1.0.0.0", 32, 4096000,
         5});
  }
  // The report and the detailed dialog are built once, outside the timed runs, and every case
  // reuses them.
  const TBugReport report = BuildBugReport(fixture.Exception, fixture.Sources());
  TDetailedDialog detailed(DetailedContentOf(fixture, report));
  TBenchEvents events;
  events.detailed = &detailed;
  std::printf("the detailed dialog over %d stack items of %d threads, %zu modules, %zu processes\n",
              static_cast<int>(fixture.Stack.Count()), kThreads,
              fixture.Snapshot.ModuleRecords.size(), fixture.Snapshot.ProcessRecords.size());
  std::printf("creation to first paint, median of %d runs:\n", kRuns);

  // The classic dialog comes first because its median becomes the peer every later case is divided
  // by.
  const TCase cases[] = {
      {"classic dialog (the peer)", 2, false, 0},
      {"detailed, collapsed", 3, false, 0},
      {"detailed, expanded on the call stack", 3, true, 1},
      {"detailed, expanded on the modules", 3, true, 2},
      {"detailed, expanded on the general page", 3, true, 0},
  };
  TExceptionDialogs dialogs;
  dialogs.CaptureWorkArea();
  double peer = 0;
  for (const TCase& c : cases) {
    // Fresh options for each case, so one case's expanded flag or first tab never carries into the
    // next.
    TDovaroModuleOptions options;
    options.SetLogFlags(LogModulesAndProcesses | LogAssemblerAndCpu);
    options.SetFirstTab(static_cast<std::uint8_t>(c.firstTab));
    if (c.expanded) {
      options.SetDialogFlags(static_cast<std::uint16_t>(options.DialogFlags() | DlgOpenDetailed));
    }
    std::vector<double> times;
    for (int run = 0; run < kRuns; ++run) {
      const double time = CreationToFirstPaint(dialogs, c.kind, options, events);
      // One run without a paint ends the whole benchmark with exit code 1.
      if (time < 0) {
        std::printf("  %-40s no paint seen\n", c.name);
        return 1;
      }
      times.push_back(time);
    }
    const double median = Median(times);
    // Only the first case sets peer, so its own ratio prints as 1.00.
    if (peer == 0) peer = median;
    std::printf("  %-40s %8.2f ms (fastest %.2f ms)   %5.2f x the classic dialog\n", c.name, median,
                *std::min_element(times.begin(), times.end()), median / peer);
  }
  return 0;
}
