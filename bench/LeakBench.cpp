// The tracking allocator's cost: small blocks allocated and freed with
// tracking and without it (the heap below alone), in one thread and in four
// at once (best of three runs each); then the analysis of 10,000 live
// blocks.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "bench/BenchMachine.h"
#include "leaks/TrackingAllocator.h"

namespace {

using TClock = std::chrono::steady_clock;

constexpr std::size_t kBlockSize = 32;
constexpr int kRounds = 200000;
constexpr int kLiveBlocks = 10000;

[[gnu::noinline]] void* AllocateHere(std::size_t size) {
  return LeakAllocate(size, kHeapAlignment, __builtin_frame_address(0));
}

// Allocations plus frees per second of `threads` threads at once, each
// keeping eight blocks live at a time.
double OperationsPerSecond(int threads) {
  std::atomic<int> ready{0};
  std::atomic<bool> go{false};
  std::vector<std::thread> running;
  for (int t = 0; t < threads; ++t) {
    running.emplace_back([&] {
      ++ready;
      while (!go.load()) Sleep(0);
      void* live[8] = {};
      for (int i = 0; i < kRounds; ++i) {
        void*& slot = live[i % 8];
        LeakRelease(slot, kHeapAlignment, 0);
        slot = AllocateHere(kBlockSize);
      }
      for (void* block : live) LeakRelease(block, kHeapAlignment, 0);
    });
  }
  while (ready.load() < threads) Sleep(0);
  const auto start = TClock::now();
  go = true;
  for (std::thread& thread : running) thread.join();
  const double seconds = std::chrono::duration<double>(TClock::now() - start).count();
  return 2.0 * kRounds * threads / seconds;
}

// The best of a few runs, each way in turn: the machine is shared.
constexpr int kTries = 3;
double Best(int threads, bool tracked) {
  double best = 0;
  for (int i = 0; i < kTries; ++i) {
    SwitchLeakTracking(tracked, tracked ? LeakDetectionOn | LeakCheckBlocks : 0);
    best = std::max(best, OperationsPerSecond(threads));
    SwitchLeakTracking(false, 0);
  }
  return best;
}

}  // namespace

int main() {
  PrintExecutionLine();
  for (int threads : {1, 4}) {
    const double plain = Best(threads, false);
    const double tracked = Best(threads, true);
    std::printf(
        "%d thread(s): allocations+frees per second: untracked %.0f, tracked %.0f "
        "(tracked costs %.2fx)\n",
        threads, plain, tracked, plain / tracked);
  }

  // 10,000 live blocks of 2,000 places (the stack of each is the caller's
  // own), then their analysis without a report, freeing them at the end.
  SwitchLeakTracking(true, LeakDetectionOn | LeakFreeAtEnd);
  for (int i = 0; i < kLiveBlocks; ++i) AllocateHere(16 + i % 2000);
  SwitchLeakTracking(false, LeakDetectionOn | LeakFreeAtEnd);
  const auto start = TClock::now();
  AnalyseLiveBlocks();
  const double ms = std::chrono::duration<double, std::milli>(TClock::now() - start).count();
  std::printf("analysis of %d live blocks: %.1f ms\n", kLiveBlocks, ms);
  return 0;
}
