// Holding one thread suspended: never the caller, never an engine thread,
// and every suspension given back, also when the work meanwhile fails.
#include <gtest/gtest.h>

#include <stdexcept>

#include "snapshot/ESnapshotSuspend.h"
#include "tests/engine/support/TestThreads.h"
#include "tests/support/EngineEnvironment.h"

TEST(SuspendedThread, EachKindOfThread_IsHeldOrRefusedAndGetsItsCountBack) {
  // heldByTest is suspended once before the rows, so its count starts at 1.
  TWaitingThread plain, heldByTest, engine;
  SuspendThread(heldByTest.Handle());
  // From here IsTestEngineThread answers true for this thread.
  NameTestEngineThread(engine.Id());
  const struct {
    const char* text;
    DWORD id;
    HANDLE handle;
    TSuspension state;
    DWORD countDuring;
    DWORD countAfter;
  } rows[] = {
      {"a running thread", plain.Id(), plain.Handle(), tsSuspended, 1, 0},
      {"a thread the test holds", heldByTest.Id(), heldByTest.Handle(), tsSuspended, 2, 1},
      {"an engine thread", engine.Id(), engine.Handle(), tsEngineThread, 0, 0},
  };
  // Each row expects exactly one suspension added while held and given back afterwards; the engine
  // thread is never suspended.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    DWORD during = 0;
    {
      const TSuspendedThread held(row.id, &IsTestEngineThread);
      EXPECT_EQ(held.State(), row.state);
      EXPECT_EQ(held.ThreadId(), row.id);
      during = SuspendCount(row.handle);
      // Registers are only there for a thread that was actually suspended.
      if (held.HasRegisters()) {
        EXPECT_EQ(held.Registers().Eip, InstructionPointer(row.handle));
        EXPECT_NE(held.Registers().Esp, 0u);
      }
    }
    EXPECT_EQ(during, row.countDuring);
    EXPECT_EQ(SuspendCount(row.handle), row.countAfter);
  }
  // Gives back the test's own suspension and clears the engine thread's name so later tests see
  // neither.
  ResumeThread(heldByTest.Handle());
  NameTestEngineThread(0);
}

TEST(SuspendedThread, CallingThread_IsNeverSuspended) {
  // Even with no engine predicate, the caller's own thread is recognised and left running.
  const TSuspendedThread self(GetCurrentThreadId(), nullptr);
  EXPECT_EQ(self.State(), tsCallingThread);
  EXPECT_FALSE(self.HasRegisters());
  // Reaching this line shows that the calling thread runs on.
}

TEST(SuspendedThread, WithoutATest_TheEngineContextNamesTheEngineThreads) {
  TWaitingThread engine;
  NameTestEngineThread(engine.Id());
  // With no predicate passed, the constructor asks the engine context which threads belong to the
  // engine.
  TestEngineContext().IsEngineThread = &IsTestEngineThread;
  {
    const TSuspendedThread held(engine.Id());
    EXPECT_EQ(held.State(), tsEngineThread);
    EXPECT_EQ(SuspendCount(engine.Handle()), 0u);
  }
  // With the context's predicate cleared, the same thread is held like any other.
  TestEngineContext().IsEngineThread = nullptr;
  {
    const TSuspendedThread held(engine.Id());
    EXPECT_EQ(held.State(), tsSuspended);
  }
  // The suspension taken in the block above was given back when it ended.
  EXPECT_EQ(SuspendCount(engine.Handle()), 0u);
  NameTestEngineThread(0);
}

TEST(SuspendedThread, ScanThatFails_StillResumesTheThread) {
  TWaitingThread scanned;
  // The destructor runs during stack unwinding, so the thrown error still resumes the thread.
  EXPECT_THROW(
      {
        const TSuspendedThread held(scanned.Id(), nullptr);
        EXPECT_EQ(held.State(), tsSuspended);
        throw std::runtime_error("the scan failed");
      },
      std::runtime_error);
  EXPECT_EQ(SuspendCount(scanned.Handle()), 0u);
}

TEST(SuspendedThread, ThreadThatDoesNotExist_IsNotOpened) {
  // An id that names no thread, so nothing can be opened.
  const TSuspendedThread held(0xFFFFFFF0u, nullptr);
  EXPECT_EQ(held.State(), tsNotOpened);
  EXPECT_FALSE(held.HasRegisters());
}
