// The whole bug report of a process with 20 more threads, each blocked at
// the end of the call chain of a module with its own debug block: their
// stacks scanned with the call stack builder, then the report built from the
// live sources with the modules, processes, assembler and CPU sections (the
// options' defaults). The faulting thread runs the same chain. Prints the
// first report of the process (the session's cache gathers what it keeps),
// the later ones (what a repeated fault costs), the same report with the
// cache switched off and the ratio, the time of each part and of each
// collected item.
//
// Usage: report_bench [--print] (run in build/bin); --print also writes the
// last report to standard output.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "bench/BenchMachine.h"
#include "bench/BenchThreads.h"
#include "debuginfo/EDebug.h"
#include "snapshot/ESnapshotModules.h"
#include "callstack/EStackLive.h"
#include "callstack/EStackThreads.h"
#include "options/ECoreServices.h"
#include "exceptionlog/EngineStartup.h"
#include "platform/memory/LiveMemory.h"
#include "report/EReportFactsCache.h"
#include "report/EReportLive.h"
#include "report/EReportSections.h"
#include "report/EReportText.h"
#include "report/EReportValues.h"
#include "tests/debuginfo/fixture/CallChain.h"
#include "tests/support/LiveFault.h"

namespace {

constexpr int kThreads = 20;
constexpr int kRuns = 5;

TRunCallChain runChain = nullptr;

void Block(void*) {
  TBlockedWorkers::ArriveAndWait();
}

DWORD WINAPI Worker(void*) {
  TChainLines lines{};
  runChain(&Block, nullptr, &lines);
  return 0;
}

double Milliseconds(std::chrono::steady_clock::duration duration) {
  return std::chrono::duration<double, std::milli>(duration).count();
}

struct TFault {
  CONTEXT Context{};
  TReportException Exception;
  const std::vector<DWORD>* Others = nullptr;
  std::unique_ptr<TDovaroStackList> Stack;
  double StackMilliseconds = 0;
};

// The faulting thread's stack, then every other thread's.
std::unique_ptr<TDovaroStackList> CallStacks(TFault& fault, const std::vector<DWORD>& ids) {
  const auto start = std::chrono::steady_clock::now();
  TLiveStackLocator locator;
  auto stack = BuildCallStack(FaultingThreadScan(fault.Context), LiveMemory(), locator);
  TStackScanRequest others;
  others.AddCallees = true;
  for (DWORD id : ids) ScanOtherThread(*stack, id, 0, others, locator);
  fault.StackMilliseconds = Milliseconds(std::chrono::steady_clock::now() - start);
  return stack;
}

// This thread as the faulting one, at the end of the chain.
__attribute__((noinline)) void CaptureFault(void* user) {
  auto& fault = *static_cast<TFault*>(user);
  fault.Context.ContextFlags = CONTEXT_CONTROL | CONTEXT_INTEGER;
  RtlCaptureContext(&fault.Context);
  fault.Exception = LiveReportException(fault.Context, "EInOutError", "Unable to create directory");
  fault.Stack = CallStacks(fault, *fault.Others);
}

// This thread's fault at the end of the chain, with every stack scanned.
TFault CaptureAtChainEnd(const std::vector<DWORD>& ids) {
  TFault fault;
  fault.Others = &ids;
  TChainLines lines{};
  runChain(&CaptureFault, &fault, &lines);
  return fault;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// One more report, part by part.
void PrintParts(const char* title, const std::vector<DWORD>& ids,
                const TDovaroModuleOptions& options, TReportFactsCache& cache) {
  TFault fault = CaptureAtChainEnd(ids);
  TLiveReportSources live(&cache);
  const TReportSources sources = live.Sources(options, *fault.Stack);
  const TReportException& e = fault.Exception;
  auto start = std::chrono::steady_clock::now();
  const auto lap = [&](const char* part) {
    const auto now = std::chrono::steady_clock::now();
    std::printf("  %-34s %6.1f ms\n", part, Milliseconds(now - start));
    start = now;
  };
  std::printf("the parts of %s:\n", title);
  GeneralReportText(e, sources,
                    BugIdentifierOf(e, *fault.Stack, *sources.AddressModules, *sources.System));
  lap("general sections (collectors)");
  CallStackBlock(*fault.Stack, options, *sources.Threads);
  lap("call stack table");
  ModulesBlock(sources.Modules->Modules(), options);
  lap("modules (refresh and table)");
  ProcessesBlock(sources.Processes->Processes(), options);
  lap("processes (rebuild and table)");
  AssemblerSection(e.Address, options, sources.Listing);
  lap("assembler listing");
  CpuBlock(e, options, *sources.Memory);
  lap("CPU block");
}

// Each collected item with the cache off, then with a cache that a first
// report filled.
void PrintItems() {
  static const char* const kNames[kSystemItemCount] = {
      "1.2 name",     "1.3 version", "1.4 parameters", "1.5 compiled", "3.1 user id",
      "3.2 name",     "3.4 company", "3.5 privileges", "4.1 form",     "4.2 form text",
      "5.1 computer", "5.2 memory",  "5.3 free mem",   "5.4 disk",     "5.5 free disk",
      "5.6 up time",  "5.7 CPU",     "5.8 display",    "5.9 DPI",      "5.10 video",
      "5.11 printer", "6.1 OS type", "6.2 build",      "6.3 update",   "6.4 language",
      "6.5 charset",  "7.1 address", "7.2 mask",       "7.3 gateway",  "7.4 DNS 1",
      "7.5 DNS 2",    "7.6 DHCP"};
  TReportFactsCache off(false);
  TReportFactsCache cache;
  for (int item = 0; item < kSystemItemCount; ++item)
    TLiveSystemInfo(SystemFunction, &cache).Value(static_cast<TSystemItem>(item));
  TLiveSystemInfo first(SystemFunction, &off);
  TLiveSystemInfo later(SystemFunction, &cache);
  std::printf("each collected item: with the cache off / at a later report (ms):\n");
  for (int item = 0; item < kSystemItemCount; ++item) {
    const auto item_ = static_cast<TSystemItem>(item);
    auto start = std::chrono::steady_clock::now();
    first.Value(item_);
    const double uncached = Milliseconds(std::chrono::steady_clock::now() - start);
    start = std::chrono::steady_clock::now();
    later.Value(item_);
    const double cached = Milliseconds(std::chrono::steady_clock::now() - start);
    std::printf("  %-14s %7.2f / %7.2f%s", kNames[item], uncached, cached,
                item % 3 == 2 ? "\n" : "   ");
  }
  std::printf("\n");
}

// One report's text, timed.
double ReportMilliseconds(const TFault& fault, const TDovaroModuleOptions& options,
                          TReportFactsCache& cache, TBugReport& report) {
  const auto start = std::chrono::steady_clock::now();
  TLiveReportSources sources(&cache);
  report = BuildBugReport(fault.Exception, sources.Sources(options, *fault.Stack));
  return Milliseconds(std::chrono::steady_clock::now() - start);
}

// The first report (the cache gathers what it keeps), later ones, the same
// with the cache off, then one part by part.
void Measure(const std::vector<DWORD>& ids, bool print) {
  TDovaroModuleOptions options;  // modules, processes, assembler and CPU on
  TReportFactsCache cache;       // the engine session's, from activation on
  TReportFactsCache off(false);
  std::vector<double> stacks, later, uncached;
  TBugReport report;
  const TFault firstFault = CaptureAtChainEnd(ids);
  const double first = ReportMilliseconds(firstFault, options, cache, report);
  stacks.push_back(firstFault.StackMilliseconds);
  std::size_t items = 0, rows = 0;
  for (int run = 0; run < kRuns; ++run) {
    const TFault fault = CaptureAtChainEnd(ids);
    later.push_back(ReportMilliseconds(fault, options, cache, report));
    uncached.push_back(ReportMilliseconds(fault, options, off, report));
    stacks.push_back(fault.StackMilliseconds);
    items = fault.Stack->Count();
    rows = 0;
    for (std::size_t i = 0; i < items; ++i) rows += RowVisible((*fault.Stack)[i], options);
  }
  std::printf(
      "%d threads besides the faulting one: %zu call stack items, %zu rows shown, "
      "report of %zu bytes\n",
      kThreads, items, rows, report.Text.size());
  const double stack = Median(stacks);
  std::printf("call stacks: %.1f ms (median of %d runs)\n", stack, kRuns + 1);
  std::printf("first report of the process: text %.1f ms, with its call stacks %.1f ms\n", first,
              first + stack);
  std::printf(
      "later report (median of %d runs): text %.1f ms, with its call stacks %.1f ms "
      "(fastest %.1f ms, slowest %.1f ms)\n",
      kRuns, Median(later), Median(later) + stack, *std::min_element(later.begin(), later.end()),
      *std::max_element(later.begin(), later.end()));
  std::printf(
      "same report with the cache off (median of %d runs): text %.1f ms, with its call stacks "
      "%.1f ms: ratio to the later report %.2f\n",
      kRuns, Median(uncached), Median(uncached) + stack,
      (Median(uncached) + stack) / (Median(later) + stack));
  TReportFactsCache fresh;
  PrintParts("a report with a fresh cache (a first report, libraries loaded)", ids, options, fresh);
  PrintParts("a later report", ids, options, cache);
  PrintItems();
  if (print) std::fwrite(report.Text.data(), 1, report.Text.size(), stdout);
}

}  // namespace

int main(int argc, char** argv) {
  const bool print = argc > 1 && std::strcmp(argv[1], "--print") == 0;
  PrintExecutionLine();
  TEngineContext engine;
  StartEngineUnits(engine);
  const HMODULE chain = LoadLibraryA("callstack_fixture.dll");
  runChain = chain ? reinterpret_cast<TRunCallChain>(
                         reinterpret_cast<void*>(GetProcAddress(chain, "RunCallChain")))
                   : nullptr;
  if (!runChain) {
    std::printf("callstack_fixture.dll or its RunCallChain is missing\n");
    return 1;
  }
  // The engine knows the process's modules, as after a first report.
  for (std::uintptr_t module : LoadedModuleHandles()) ModuleEntryByHandle(module);
  {
    const TBlockedWorkers workers(kThreads, &Worker);
    Measure(workers.Ids(), print);
  }
  FreeLibrary(chain);
  EndEngineUnits();
  return 0;
}
