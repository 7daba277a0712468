// The freeze that code patching holds: it suspends the other threads of the
// process once each, leaves the calling thread and the engine's own threads
// running, and gives every thread back the suspend count it had.
#include <windows.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hook/EHookEndingThreads.h"
#include "hook/EHookThreadFreeze.h"
#include "tests/engine/support/TestThreads.h"

TEST(ThreadFreeze, OtherThreads_AreSuspendedOnceAndResumedToTheirCounts) {
  struct TRow {
    const char* text;
    DWORD heldBefore;  // suspensions the test holds across the freeze
    bool engineThread;
    DWORD countDuring;
  };
  const TRow rows[] = {
      {"a running thread", 0, false, 1},
      {"a thread the test holds suspended", 1, false, 2},
      {"a thread the test holds suspended twice", 2, false, 3},
      {"an engine thread", 0, true, 0},
  };
  std::vector<std::unique_ptr<TWaitingThread>> threads;
  for (const TRow& row : rows) {
    threads.push_back(std::make_unique<TWaitingThread>());
    for (DWORD i = 0; i < row.heldBefore; ++i) SuspendThread(threads.back()->Handle());
    if (row.engineThread) NameTestEngineThread(threads.back()->Id());
  }
  std::vector<DWORD> countsDuring(threads.size());  // filled without allocating while frozen
  {
    const TThreadFreeze freeze(&IsTestEngineThread);
    // Reaching this line shows that the calling thread was left running.
    for (std::size_t i = 0; i < threads.size(); ++i) {
      countsDuring[i] = SuspendCount(threads[i]->Handle());
    }
  }
  for (std::size_t i = 0; i < threads.size(); ++i) {
    SCOPED_TRACE(rows[i].text);
    EXPECT_EQ(countsDuring[i], rows[i].countDuring);
    EXPECT_EQ(SuspendCount(threads[i]->Handle()), rows[i].heldBefore);
    for (DWORD held = 0; held < rows[i].heldBefore; ++held) ResumeThread(threads[i]->Handle());
  }
  NameTestEngineThread(0);
}

// The freeze is taken on a thread of its own, and the test's thread is named
// as the engine's so that it can look on.
TEST(ThreadFreeze, FreezingThread_IsNotSuspendedByItsOwnFreeze) {
  TWaitingThread other;
  TTestEvent frozen, release;
  NameTestEngineThread(GetCurrentThreadId());
  TTestThread freezer([&] {
    const TThreadFreeze freeze(&IsTestEngineThread);
    frozen.Set();
    release.Wait();
  });
  frozen.Wait();
  const DWORD freezerCount = SuspendCount(freezer.Handle());
  const DWORD otherCount = SuspendCount(other.Handle());
  release.Set();
  WaitForSingleObject(freezer.Handle(), INFINITE);
  EXPECT_EQ(freezerCount, 0u);
  EXPECT_EQ(otherCount, 1u) << "the freeze was in force";
  EXPECT_EQ(SuspendCount(other.Handle()), 0u);
  NameTestEngineThread(0);
}

TEST(ThreadFreeze, WithoutAnEngineThreadTest_EveryOtherThreadIsSuspended) {
  TWaitingThread other;
  DWORD countDuring = 0;
  {
    const TThreadFreeze freeze(nullptr);
    countDuring = SuspendCount(other.Handle());
  }
  EXPECT_EQ(countDuring, 1u);
  EXPECT_EQ(SuspendCount(other.Handle()), 0u);
}

namespace {

// What the other threads of the process do while freezes come and go.
enum class TBusyWork { StartThreadsThatEndOnTheirOwn, StartThreadsAndWaitForThem, Allocate };

DWORD WINAPI EndAtOnce(void*) {
  return 0;
}

// Threads doing one kind of work in a loop until destroyed.
class TBusyThreads {
 public:
  TBusyThreads(TBusyWork work, int count) {
    for (int i = 0; i < count; ++i) {
      threads_.push_back(std::make_unique<TTestThread>([this, work] {
        while (!stopping_) Work(work);
      }));
    }
  }
  ~TBusyThreads() {
    stopping_ = true;
    ResumeAll();  // a freeze that failed may have left them suspended
  }
  TBusyThreads(const TBusyThreads&) = delete;
  TBusyThreads& operator=(const TBusyThreads&) = delete;

  // Lets each thread go on once, whoever holds it suspended.
  void ResumeAll() const {
    for (const auto& thread : threads_) ResumeThread(thread->Handle());
  }
  std::vector<HANDLE> Handles() const {
    std::vector<HANDLE> handles;
    for (const auto& thread : threads_) handles.push_back(thread->Handle());
    return handles;
  }

 private:
  static void Work(TBusyWork work) {
    switch (work) {
      case TBusyWork::StartThreadsThatEndOnTheirOwn:
        if (HANDLE thread = CreateThread(nullptr, 0, &EndAtOnce, nullptr, 0, nullptr)) {
          CloseHandle(thread);
        }
        break;
      case TBusyWork::StartThreadsAndWaitForThem:
        if (HANDLE thread = CreateThread(nullptr, 0, &EndAtOnce, nullptr, 0, nullptr)) {
          WaitForSingleObject(thread, INFINITE);
          CloseHandle(thread);
        }
        break;
      case TBusyWork::Allocate: {
        std::vector<std::string> texts;
        for (int i = 0; i < 64; ++i) texts.emplace_back(100 + i, 'x');
        HeapFree(GetProcessHeap(), 0, HeapAlloc(GetProcessHeap(), 0, 256));
        break;
      }
    }
  }

  std::atomic<bool> stopping_{false};
  std::vector<std::unique_ptr<TTestThread>> threads_;
};

}  // namespace

// Freezes taken one after another on a thread of their own while other
// threads start threads or allocate. A thread the system already lists may
// still be inside its creator's CreateThread; were the freeze to wait for it
// to stop after suspending its creator, it would wait for ever. The test's
// thread, named as the engine's, looks on with a bound.
TEST(ThreadFreeze, WhileOtherThreadsStartThreadsOrAllocate_EveryFreezeEnds) {
  constexpr int kFreezes = 40;
  constexpr DWORD kBoundMilliseconds = 120000;
  constexpr int kRescues = 20;
  constexpr DWORD kRescueBoundMilliseconds = 10000;
  struct TRow {
    const char* text;
    TBusyWork work;
  };
  const TRow rows[] = {
      {"threads that start threads which end on their own",
       TBusyWork::StartThreadsThatEndOnTheirOwn},
      {"threads that start threads and wait for them", TBusyWork::StartThreadsAndWaitForThem},
      {"threads that allocate and free", TBusyWork::Allocate},
  };
  NameTestEngineThread(GetCurrentThreadId());
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.text);
    const TBusyThreads busy(row.work, 2);
    std::atomic<int> freezes{0};
    TTestEvent finished;
    TTestThread freezer([&] {
      for (int i = 0; i < kFreezes; ++i) {
        const TThreadFreeze freeze(&IsTestEngineThread);
        freezes = i + 1;
      }
      finished.Set();
    });
    bool ended = finished.WaitFor(kBoundMilliseconds);
    EXPECT_TRUE(ended) << "freeze " << freezes + 1 << " of " << kFreezes << " did not end";
    // A stuck freeze goes on once the busy threads are let go, so that the
    // test can end; a freeze stuck for another cause ends the program.
    for (int rescue = 0; !ended && rescue < kRescues; ++rescue) {
      busy.ResumeAll();
      ended = finished.WaitFor(kRescueBoundMilliseconds);
    }
    if (!ended) {
      std::fprintf(stderr, "a freeze stays stuck: the test program ends here\n");
      std::fflush(stderr);
      TerminateProcess(GetCurrentProcess(), 1);
    }
    for (HANDLE thread : busy.Handles()) {
      EXPECT_EQ(SuspendCount(thread), 0u) << "every freeze resumed what it suspended";
    }
  }
  NameTestEngineThread(0);
}

// A thread past its thread-detach step stands in the system's exit code,
// where the suspension of a freeze may never take effect: the freeze knows
// it as ending and does not wait for it.
TEST(ThreadFreeze, AThreadPastItsDetachStep_IsKnownAsEnding) {
  const TWaitingThread running;
  DWORD endedId = 0;
  {
    TTestThread ended([] {});
    WaitForSingleObject(ended.Handle(), INFINITE);
    endedId = ended.Id();
  }
  EXPECT_TRUE(ThreadIsEnding(endedId));
  EXPECT_FALSE(ThreadIsEnding(running.Id()));
  EXPECT_FALSE(ThreadIsEnding(GetCurrentThreadId()));
  // A thread that starts with an id once used is not ending.
  TTestEvent started, release;
  TTestThread fresh([&] {
    started.Set();
    release.Wait();
  });
  started.Wait();
  EXPECT_FALSE(ThreadIsEnding(fresh.Id()));
  release.Set();
}

namespace {

// The id of a thread of this process that the system lists but that has not
// started: its creator is inside CreateThread.
std::optional<DWORD> ThreadNotStartedYet() {
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return std::nullopt;
  std::optional<DWORD> found;
  THREADENTRY32 entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Thread32First(snapshot, &entry); more && !found;
       more = Thread32Next(snapshot, &entry)) {
    if (entry.th32OwnerProcessID != GetCurrentProcessId()) continue;
    const HANDLE thread = OpenThread(THREAD_QUERY_INFORMATION, FALSE, entry.th32ThreadID);
    if (!thread) continue;
    DWORD exitCode = 0;
    if (GetExitCodeThread(thread, &exitCode) && exitCode == STILL_ACTIVE &&
        !ThreadHasStarted(thread)) {
      found = entry.th32ThreadID;
    }
    CloseHandle(thread);
  }
  CloseHandle(snapshot);
  return found;
}

}  // namespace

// The moment the stress above can only hope to meet, made on purpose: a thread
// starting threads is held at moments of its loop until it is held with a
// thread listed that has not started. Were the freeze to wait for that thread
// to stop, it would wait for ever.
TEST(ThreadFreeze, ThreadWhoseCreatorIsHeldInsideCreateThread_IsFrozenWithoutAWait) {
  constexpr int kMoments = 20000;
  constexpr DWORD kBoundMilliseconds = 60000;
  NameTestEngineThread(GetCurrentThreadId());
  const TBusyThreads creator(TBusyWork::StartThreadsAndWaitForThem, 1);
  const HANDLE creatorThread = creator.Handles().front();
  std::optional<DWORD> notStarted;
  for (int moment = 0; moment < kMoments && !notStarted; ++moment) {
    SuspendThread(creatorThread);
    CONTEXT context{};
    context.ContextFlags = CONTEXT_CONTROL;
    GetThreadContext(creatorThread, &context);  // waits until it is really held
    notStarted = ThreadNotStartedYet();
    if (!notStarted) ResumeThread(creatorThread);
  }
  if (!notStarted) {
    NameTestEngineThread(0);
    GTEST_SKIP() << "the system starts a thread before CreateThread returns: no such moment";
  }
  TTestEvent finished;
  TTestThread freezer([&] {
    { const TThreadFreeze freeze(&IsTestEngineThread); }
    finished.Set();
  });
  const bool ended = finished.WaitFor(kBoundMilliseconds);
  EXPECT_TRUE(ended) << "the freeze waited for thread " << *notStarted;
  // The creator goes on, held neither by the test nor, when it is stuck, by
  // the freeze; the stuck freeze then ends.
  ResumeThread(creatorThread);
  if (!ended) creator.ResumeAll();
  finished.Wait();
  EXPECT_EQ(SuspendCount(creatorThread), 0u);
  NameTestEngineThread(0);
}
