// Call stacks of this process's own threads: a chain of calls at known lines
// in a module with its own debug block, scanned from the live stack and named
// through that block.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "callstack/EStackLive.h"
#include "callstack/EStackRows.h"
#include "callstack/EStackThreads.h"
#include "snapshot/ESnapshotThreads.h"
#include "core/ECoreModules.h"
#include "fixture/CallChain.h"
#include "platform/memory/LiveMemory.h"
#include "tests/support/EngineEnvironment.h"

// A polymorphic class of this program, for the caption of a live object.
struct TCaptionedObject {
  // This defaulted virtual destructor is what makes the class polymorphic.
  virtual ~TCaptionedObject() = default;
};

namespace {

// Carries the built list out of the callback, which only receives a void pointer.
struct TCapture {
  std::unique_ptr<TDovaroStackList> List;
};

// The test's probe at the end of the chain: the calling thread's own stack,
// from here up to its base.
__attribute__((noinline)) void CaptureOwnStack(void* user) {
  TStackScanRequest request;
  // The scan starts at this frame, rounded down to a multiple of 4, e.g. 0x0012FF6E to 0x0012FF6C.
  // noinline gives the probe a frame of its own below the chain's callers.
  request.StackLow = AddressOf(__builtin_frame_address(0)) & ~TAddress{3};
  // The upper bound stops 4 bytes below the thread's stack top.
  request.StackHigh = CallingThreadStackTop() - 4;
  request.AddCallees = true;
  request.ThreadId = GetCurrentThreadId();
  TLiveStackLocator locator;
  // The list is stored through the user pointer that RunCallChain passes back.
  static_cast<TCapture*>(user)->List = BuildCallStack(request, LiveMemory(), locator);
}

struct TRow {
  std::string Routine;
  int Line;
  // The defaulted equality lets whole row vectors be compared in one EXPECT_EQ.
  bool operator==(const TRow&) const = default;
};

// The visible rows of the chain's call sites, in order (the entries of the
// callees of direct calls, on their routines' first lines, stand between).
std::vector<TRow> ChainCallRows(const TDovaroStackList& list) {
  TDovaroModuleOptions options;
  std::vector<TRow> rows;
  for (std::size_t i = 0; i < list.Count(); ++i) {
    const TCodeLocation& item = list[i];
    // A row is kept only if it is visible under default options, lies in the chain's unit, starts
    // with "Chain" and has a nonzero line offset. The offset rule drops callee entries on their
    // first lines, so ChainMiddle's entry row is skipped while the call inside ChainOuter stays.
    if (!RowVisible(item, options) || item.SourceUnit.View() != "CallChainFixture.cpp" ||
        item.RoutineLineOffset == 0 || !item.RoutineName.View().starts_with("Chain")) {
      continue;
    }
    rows.push_back({item.RoutineName.Str(), item.SourceLine});
  }
  return rows;
}

class CallChainFixture : public testing::Test {
 protected:
  void SetUp() override {
    module_ = LoadLibraryA("callstack_fixture.dll");
    ASSERT_NE(module_, nullptr);
    // The engine learns of the module, as the snapshot does when it lists it.
    const TDovaroModuleInfo* entry = ModuleEntryByHandle(reinterpret_cast<std::uintptr_t>(module_));
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(entry->DebugIndex, nullptr);
    run_ = reinterpret_cast<TRunCallChain>(
        reinterpret_cast<void*>(GetProcAddress(module_, "RunCallChain")));
    ASSERT_NE(run_, nullptr);
  }
  void TearDown() override {
    if (module_) FreeLibrary(module_);
  }

  HMODULE module_ = nullptr;
  TRunCallChain run_ = nullptr;
};

}  // namespace

TEST_F(CallChainFixture, CallingThreadsChain_AppearsInOrderWithItsLines) {
  TCapture capture;
  TChainLines lines{};
  // RunCallChain calls the probe at the chain's end and fills in the lines of its calls.
  run_(&CaptureOwnStack, &capture, &lines);
  ASSERT_TRUE(capture.List);
  ASSERT_EQ(lines.Calls, 4);
  // Rows come innermost first, the order in which the scan meets them.
  EXPECT_EQ(ChainCallRows(*capture.List), (std::vector<TRow>{{"ChainInner", lines.Inner},
                                                             {"ChainMiddle", lines.Middle},
                                                             {"ChainOuter", lines.Outer}}));
  for (std::size_t i = 0; i < capture.List->Count(); ++i) {
    EXPECT_EQ((*capture.List)[i].OwnerThread, GetCurrentThreadId());
    // Every row of a live scan of the calling thread is marked with origin 1.
    EXPECT_EQ((*capture.List)[i].StackOrigin, 1);
  }
}

namespace {

// A thread that runs the chain and waits at its end until released.
class TBlockedChainThread {
 public:
  explicit TBlockedChainThread(TRunCallChain run)
      : run_(run),
        arrived_(CreateEventA(nullptr, TRUE, FALSE, nullptr)),
        release_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {
    // The events are manual-reset and start unset. They are created in the initializer list before
    // the thread starts, so Block always finds them ready.
    thread_ = CreateThread(nullptr, 0, &Body, this, 0, &id_);
  }
  ~TBlockedChainThread() {
    // Setting the release event again after ReleaseAndJoin does no harm, and a thread still
    // blocked is let go before the endless wait.
    SetEvent(release_);
    WaitForSingleObject(thread_, INFINITE);
    CloseHandle(thread_);
    CloseHandle(arrived_);
    CloseHandle(release_);
  }
  TBlockedChainThread(const TBlockedChainThread&) = delete;
  TBlockedChainThread& operator=(const TBlockedChainThread&) = delete;

  // False if the thread has not reached Block within 60 seconds.
  bool WaitUntilBlocked() { return WaitForSingleObject(arrived_, 60000) == WAIT_OBJECT_0; }
  // Releases the thread and waits for its end: true when it ran on to the end.
  bool ReleaseAndJoin() {
    SetEvent(release_);
    // Calls reaching 4 shows the chain ran on past Block once released; lines is read only after
    // the join.
    return WaitForSingleObject(thread_, 60000) == WAIT_OBJECT_0 && lines.Calls == 4;
  }
  DWORD Id() const { return id_; }
  TChainLines lines{};

 private:
  // Runs on the worker at the chain's end: it signals arrival, then waits until released.
  static void Block(void* self) {
    auto* thread = static_cast<TBlockedChainThread*>(self);
    SetEvent(thread->arrived_);
    WaitForSingleObject(thread->release_, INFINITE);
  }
  static DWORD WINAPI Body(void* self) {
    auto* thread = static_cast<TBlockedChainThread*>(self);
    thread->run_(&Block, thread, &thread->lines);
    return 0;
  }

  TRunCallChain run_;
  HANDLE arrived_;
  HANDLE release_;
  HANDLE thread_ = nullptr;
  DWORD id_ = 0;
};

// Set to a thread id so that IsTestEngineThread treats that thread as one of the engine's own.
DWORD engineThreadForTest = 0;
bool IsTestEngineThread(unsigned long threadId) {
  return threadId == engineThreadForTest;
}

}  // namespace

TEST_F(CallChainFixture, SecondThreadBlockedInTheChain_IsScannedFromItsRegistersAndResumed) {
  TBlockedChainThread worker(run_);
  ASSERT_TRUE(worker.WaitUntilBlocked());
  TDovaroStackList list;
  TLiveStackLocator locator;
  TStackScanRequest request;
  request.AddCallees = true;
  // The scan takes the worker's registers while it waits in Block.
  ASSERT_TRUE(ScanOtherThread(list, worker.Id(), 0, request, locator));
  // A worker left suspended could not end, so the join doubles as the check that the scan resumed
  // it.
  EXPECT_TRUE(worker.ReleaseAndJoin()) << "the scan resumed the thread";
  EXPECT_EQ(ChainCallRows(list), (std::vector<TRow>{{"ChainInner", worker.lines.Inner},
                                                    {"ChainMiddle", worker.lines.Middle},
                                                    {"ChainOuter", worker.lines.Outer}}));
  for (std::size_t i = 0; i < list.Count(); ++i) {
    EXPECT_EQ(list[i].OwnerThread, worker.Id());
    EXPECT_EQ(list[i].StackOrigin, 1);
  }
}

TEST_F(CallChainFixture, CallingThreadAndEngineThreads_AreNeverHeld) {
  TDovaroStackList list;
  TLiveStackLocator locator;
  // The calling thread cannot be held to scan itself.
  EXPECT_FALSE(ScanOtherThread(list, GetCurrentThreadId(), 0, {}, locator));
  TBlockedChainThread worker(run_);
  ASSERT_TRUE(worker.WaitUntilBlocked());
  engineThreadForTest = worker.Id();
  // The hook is installed only for the one scan and cleared before any later check, so other tests
  // are unaffected.
  TestEngineContext().IsEngineThread = &IsTestEngineThread;
  EXPECT_FALSE(ScanOtherThread(list, worker.Id(), 0, {}, locator));
  TestEngineContext().IsEngineThread = nullptr;
  // Both refused scans left the list empty.
  EXPECT_EQ(list.Count(), 0u);
  EXPECT_TRUE(worker.ReleaseAndJoin());
}

TEST_F(CallChainFixture, CreatorsSavedStack_IsScannedAsTheCallingThreadsStack) {
  struct TSaved {
    std::shared_ptr<const TStackCopy> Copy;
  } saved;
  TChainLines lines{};
  // The lambda copies the calling thread's stack at the chain's end, while the chain's frames
  // still exist.
  run_([](void* user) { static_cast<TSaved*>(user)->Copy = CopyCallingThreadStack(); }, &saved,
       &lines);
  ASSERT_TRUE(saved.Copy);
  TDovaroThreadEntry entry;
  entry.CreatorThreadId = GetCurrentThreadId();
  entry.CreatorStack = saved.Copy;
  TDovaroStackList list;
  TLiveStackLocator locator;
  TStackScanRequest request;
  request.AddCallees = true;
  ASSERT_TRUE(ScanCreatorStack(list, entry, request, locator));
  EXPECT_EQ(ChainCallRows(list), (std::vector<TRow>{{"ChainInner", lines.Inner},
                                                    {"ChainMiddle", lines.Middle},
                                                    {"ChainOuter", lines.Outer}}));
  ASSERT_GT(list.Count(), 0u);
  // Unlike the live scans, a scan of the creator's saved copy marks its rows with origin 0.
  EXPECT_EQ(list[0].StackOrigin, 0);
  EXPECT_EQ(list[0].OwnerThread, GetCurrentThreadId());
  // An entry without a saved copy has nothing to scan.
  EXPECT_FALSE(ScanCreatorStack(list, TDovaroThreadEntry{}, request, locator)) << "no copy";
}

TEST_F(CallChainFixture, CallStackText_NamesTheChainFromHere) {
  struct TText {
    std::string Value;
  } text;
  TChainLines lines{};
  run_([](void* user) { static_cast<TText*>(user)->Value = CallStackAsTextHere(); }, &text, &lines);
  const std::string& value = text.Value;
  // Each part of the line is separated by " - ": module, unit, an empty class, routine, then the
  // line followed by "[".
  EXPECT_NE(value.find("callstack_fixture.dll - CallChainFixture.cpp -  - ChainMiddle - " +
                       std::to_string(lines.Middle) + "["),
            std::string::npos)
      << value;
  // The first line break found is the one followed by the run of spaces, so the text's second line
  // is indented.
  EXPECT_EQ(value.find("\r\n            "), value.find("\r\n")) << "the second line is indented";
}

TEST(AddressCaption, RoutineObjectAndNothing) {
  const HMODULE module = LoadLibraryA("callstack_fixture.dll");
  ASSERT_NE(module, nullptr);
  ASSERT_NE(ModuleEntryByHandle(reinterpret_cast<std::uintptr_t>(module)), nullptr);
  const auto entry = AddressOf(reinterpret_cast<void*>(GetProcAddress(module, "RunCallChain")));
  // A routine is captioned by unit and routine name joined with a dot.
  EXPECT_EQ(AddressCaption(entry), "CallChainFixture.RunCallChain");

  const auto object = std::make_unique<TCaptionedObject>();
  EXPECT_EQ(AddressCaption(AddressOf(object.get())), "TCaptionedObject")
      << "a live object of this program";
  int plain = 42;
  // An address that is neither code nor a live object gets no caption.
  EXPECT_EQ(AddressCaption(AddressOf(&plain)), std::nullopt) << "a stack slot";
  EXPECT_EQ(AddressCaption(0x10), std::nullopt);
  FreeLibrary(module);
}

TEST(BuildCallStack, FirstAddressThatResolvesToNothing_IsStillTheFirstRowWithALine) {
  TStackScanRequest request;
  request.FirstAddress = 0x10;
  request.StackLow = 0x1000;
  // StackHigh lies below StackLow, so the request holds only FirstAddress.
  request.StackHigh = 0;  // nothing to scan
  TLiveStackLocator locator;
  const auto list = BuildCallStack(request, LiveMemory(), locator);
  ASSERT_EQ(list->Count(), 1u);
  EXPECT_EQ((*list)[0].Precision, lpLine);
  EXPECT_EQ((*list)[0].CodeAddress, 0x10u);
  EXPECT_EQ((*list)[0].ModuleEntry, nullptr);
  // The first address is flagged as the exception address even though no module holds it.
  EXPECT_TRUE((*list)[0].IsExceptionAddress);
}
