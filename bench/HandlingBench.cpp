// The engine's cost in a process: a C++ exception raised and caught five
// frames deep, in a module that carries the engine against the same module
// without it (one run, so the ratio holds however 32-bit code runs), and the
// time from a fault nothing catches to the start of the handling sequence's
// first stage and of its report stage, in a process with 20 threads; then
// with the engine's own stages, to the classic dialog's first paint (run
// under a display: xvfb-run).
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "bench/BenchMachine.h"

namespace {

using TThrowAndCatch = int (*)(int);
using TFaultToStage = void (*)(int, double*, double*);
struct TFaultMoments {  // as the module writes it, seconds from the raise
  double FirstStage, ReportStage, ReportBuilt, Screenshot, ScreenshotTaken, Dialog, Paint;
};
using TFaultToDialog = void (*)(int, int, TFaultMoments*);

template <class Function>
Function Export(HMODULE module, const char* name) {
  return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// Microseconds per raise and catch, the best of five rounds.
double MicrosecondsPerThrow(TThrowAndCatch throwAndCatch, int count) {
  double best = 1e300;
  throwAndCatch(count / 10);  // warm: the unwinder's tables, the engine's lists
  for (int round = 0; round < 5; ++round) {
    const auto start = std::chrono::steady_clock::now();
    if (throwAndCatch(count) != count) return -1;
    const std::chrono::duration<double, std::micro> spent =
        std::chrono::steady_clock::now() - start;
    best = std::min(best, spent.count() / count);
  }
  return best;
}

constexpr int kDialogRounds = 5;

// Each moment's median over the runs.
TFaultMoments MedianMoments(const std::vector<TFaultMoments>& runs) {
  const auto median = [&](double TFaultMoments::*moment) {
    std::vector<double> values;
    for (const TFaultMoments& run : runs) values.push_back(run.*moment);
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
  };
  return {median(&TFaultMoments::FirstStage),
          median(&TFaultMoments::ReportStage),
          median(&TFaultMoments::ReportBuilt),
          median(&TFaultMoments::Screenshot),
          median(&TFaultMoments::ScreenshotTaken),
          median(&TFaultMoments::Dialog),
          median(&TFaultMoments::Paint)};
}

void PrintMoments(const char* name, const TFaultMoments& m) {
  std::printf("  %-30s %7.1f %7.1f %7.1f %7.1f %7.1f %7.1f %7.1f\n", name, m.FirstStage * 1000,
              m.ReportStage * 1000, m.ReportBuilt * 1000, m.Screenshot * 1000,
              m.ScreenshotTaken * 1000, m.Dialog * 1000, m.Paint * 1000);
}

}  // namespace

int main() {
  PrintExecutionLine();
  const HMODULE plain = LoadLibraryA("handling_bench_plain.dll");
  const HMODULE withEngine = LoadLibraryA("handling_bench_engine.dll");
  if (!plain || !withEngine) {
    std::printf("cannot load the benchmark's modules\n");
    return 1;
  }
  if (!Export<int (*)()>(withEngine, "BenchEngineActive")()) {
    std::printf("the engine is not active in handling_bench_engine.dll\n");
    return 1;
  }
  constexpr int kThrows = 2000;
  const double without =
      MicrosecondsPerThrow(Export<TThrowAndCatch>(plain, "BenchThrowAndCatch"), kThrows);
  const double with =
      MicrosecondsPerThrow(Export<TThrowAndCatch>(withEngine, "BenchThrowAndCatch"), kThrows);
  std::printf(
      "C++ throw caught 5 frames deep: %.1f us without the engine, %.1f us with it: "
      "ratio %.2f\n",
      without, with, with / without);
  double toFirst = 0;
  double toReport = 0;
  Export<TFaultToStage>(withEngine, "BenchFaultToStage")(20, &toFirst, &toReport);
  std::printf(
      "fault nothing catches, 20 threads: first stage after %.1f ms, report stage after "
      "%.1f ms\n",
      toFirst * 1000, toReport * 1000);
  // The engine's own stages and its classic dialog: the first fault the
  // report is built for, then repeated faults with the report facts cache
  // and with it off, taken in turns (the median of each moment).
  const auto dialog = Export<TFaultToDialog>(withEngine, "BenchFaultToDialog");
  std::printf("with the classic dialog, ms from the raise (20 threads):\n");
  std::printf("  %-30s %7s %7s %7s %7s %7s %7s %7s\n", "", "first", "report", "built", "shot",
              "taken", "dialog", "painted");
  TFaultMoments first{};
  dialog(20, 1, &first);
  PrintMoments("first fault with a report", first);
  std::vector<TFaultMoments> cached, off;
  for (int round = 0; round < kDialogRounds; ++round) {
    dialog(20, 1, &cached.emplace_back());
    dialog(20, 0, &off.emplace_back());
  }
  const TFaultMoments later = MedianMoments(cached), uncached = MedianMoments(off);
  PrintMoments("repeated fault (median of 5)", later);
  PrintMoments("repeated, cache off (median)", uncached);
  std::printf("  fault to dialog, cache off / repeated fault with the cache: ratio %.2f\n",
              uncached.Paint / later.Paint);
  return 0;
}
