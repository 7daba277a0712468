// A program that carries the engine with leak detection on (built several
// times with different leak flags). Each scenario leaks, frees twice or
// overruns blocks on purpose and exits; the engine logs the report into the
// file named by VIPC_LEAK_LOG. The program prints what a test needs to
// compare with: the sizes of its classes, and "done" when main ends.
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/ECoreModules.h"
#include "exceptionlog/EngineStartup.h"
#include "tests/leaks/host/LeakyCode.h"

namespace {

constinit TEngineContext engine;

// What the program keeps of its leaked blocks: plain storage, so keeping
// them allocates nothing.
void* volatile kept[4096];
std::atomic<int> keptCount{0};

void Keep(void* block) {
  kept[keptCount++ % 4096] = block;
}

[[gnu::noinline]] void LeakTenWidgets() {
  for (int i = 0; i < 10; ++i) Keep(new TLeakyWidget(i));
}

[[gnu::noinline]] void Leak2000Blocks() {
  for (int i = 0; i < 2000; ++i) Keep(new char[16]);
}

[[gnu::noinline]] void LeakOneBlockWithLines() {
  Keep(new char[24]);
}

[[gnu::noinline]] void LeakWidgetWithMember() {
  Keep(new TWidgetWithMember());
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuse-after-free"
[[gnu::noinline]] void FreeTwice() {
  char* block = new char[32];
  Keep(block);
  delete[] block;
  delete[] block;  // on purpose
}
#pragma GCC diagnostic pop

[[gnu::noinline]] void Overrun() {
  char* block = new char[10];
  Keep(block);
  // One byte past the end, on purpose (a length the compiler does not see).
  volatile std::size_t length = 11;
  std::memset(block, 'x', length);
  delete[] block;
}

[[gnu::noinline]] void LeakFromThread(int round) {
  Keep(new std::uint64_t[3]{static_cast<std::uint64_t>(round)});
}

// Eight threads allocate and free at once; each leaks three blocks on
// purpose.
void ThreadsAtOnce() {
  constexpr int kThreads = 8;
  constexpr int kRounds = 20000;
  std::vector<std::thread> threads;
  std::atomic<int> ready{0};
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&ready] {
      ++ready;
      while (ready.load() < kThreads) Sleep(0);
      std::vector<std::string*> mine;
      for (int i = 0; i < kRounds; ++i) {
        mine.push_back(new std::string(40, 'a' + i % 26));
        if (mine.size() > 16) {
          for (std::string* s : mine) delete s;
          mine.clear();
        }
        if (i == 1 || i == kRounds / 2 || i == kRounds - 1) LeakFromThread(i);
      }
      for (std::string* s : mine) delete s;
    });
  }
  for (std::thread& thread : threads) thread.join();
}

int RunScenario(const std::string& scenario) {
  if (scenario == "objects") {
    LeakTenWidgets();
  } else if (scenario == "many") {
    Leak2000Blocks();
  } else if (scenario == "noline") {
    // leak_noline.dll stays loaded to the end: its routine is named then.
    using TLeak = void (*)();
    const auto leak = reinterpret_cast<TLeak>(reinterpret_cast<void*>(
        GetProcAddress(LoadLibraryA("leak_noline.dll"), "LeakWithoutLines")));
    if (!leak) return 3;
    leak();
    LeakOneBlockWithLines();
  } else if (scenario == "children") {
    LeakWidgetWithMember();
  } else if (scenario == "multifree") {
    FreeTwice();
  } else if (scenario == "overrun") {
    Overrun();
  } else if (scenario == "threads") {
    ThreadsAtOnce();
  } else if (scenario != "none") {
    return 2;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  StartEngineUnits(engine);
  char log[MAX_PATH] = {};
  if (GetEnvironmentVariableA("VIPC_LEAK_LOG", log, sizeof log)) {
    CurrentZuderaDodOptions().SetLogFolder(log);
  }
  std::printf("widget=%u member=%u\n", static_cast<unsigned>(sizeof(TLeakyWidget)),
              static_cast<unsigned>(sizeof(TWidgetWithMember)));
  const int code = argc > 1 ? RunScenario(argv[1]) : 2;
  std::printf("done\n");
  std::fflush(stdout);
  EndEngineUnits();
  return code;
}
