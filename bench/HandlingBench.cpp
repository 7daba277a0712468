// The engine's cost in a process: a C++ exception raised and caught five
// frames deep, in a module that carries the engine against the same module
// without it (one run, so the ratio holds however 32-bit code runs), and the
// time from a fault nothing catches to the start of the handling sequence's
// first stage and of its report stage, in a process with 20 threads; then
// with the engine's own stages, to the classic dialog's first paint (run
// under a display: xvfb-run).
#include <windows.h>

#include <chrono>
#include <cstdio>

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
  // report is built for, a repeated one, and the same with the report facts
  // cache off.
  const auto dialog = Export<TFaultToDialog>(withEngine, "BenchFaultToDialog");
  const struct {
    const char* Name;
    int Cached;
  } runs[] = {{"first fault with a report", 1}, {"repeated fault", 1}, {"repeated, cache off", 0}};
  std::printf("with the classic dialog, ms from the raise (20 threads):\n");
  std::printf("  %-27s %7s %7s %7s %7s %7s %7s %7s\n", "", "first", "report", "built", "shot",
              "taken", "dialog", "painted");
  double cachedPaint = 0;
  for (const auto& run : runs) {
    TFaultMoments m{};
    dialog(20, run.Cached, &m);
    std::printf("  %-27s %7.1f %7.1f %7.1f %7.1f %7.1f %7.1f %7.1f\n", run.Name,
                m.FirstStage * 1000, m.ReportStage * 1000, m.ReportBuilt * 1000,
                m.Screenshot * 1000, m.ScreenshotTaken * 1000, m.Dialog * 1000, m.Paint * 1000);
    if (run.Cached) cachedPaint = m.Paint;
    if (!run.Cached && cachedPaint > 0)
      std::printf("  fault to dialog, cache off / repeated fault with the cache: ratio %.2f\n",
                  m.Paint / cachedPaint);
  }
  return 0;
}
