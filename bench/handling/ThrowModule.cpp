// The module of the handling benchmark, built twice from this file: once
// carrying the engine (its raise stubs, its units started at load) and once
// without, so one run compares the cost of the same C++ raises.
#include <windows.h>

#include <atomic>
#include <stdexcept>

#ifdef VIPC_BENCH_WITH_ENGINE
#include "exceptionlog/EngineStartup.h"
#include "exceptionlog/ExceptionLogEngine.h"
#include "exceptionlog/ExceptionLogStages.h"
#include "platform/runtime/Exception.h"
#include "core/ECoreModules.h"
#include "platform/runtime/Thread.h"
#include "report/EReportFactsCache.h"
#endif

namespace {

volatile int sink = 0;

__attribute__((noinline)) void Level(int depth) {
  if (depth == 0) throw std::runtime_error("five frames deep");
  Level(depth - 1);
  sink = sink + 1;  // keeps the frames from becoming jumps
}

#ifdef VIPC_BENCH_WITH_ENGINE
constinit TEngineContext engine;
constexpr std::uint8_t kClassicDialog = 2;  // DialogKind
std::atomic<long long> raisedAt{0};
std::atomic<long long> firstStageAt{0};
std::atomic<long long> reportStageAt{0};

long long Ticks() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return now.QuadPart;
}

// Stages that do nothing but note the moments the first stage and the
// report stage begin.
class TTimedStages final : public IHandlingStages {
 public:
  std::string BugIdentifier(const TEngineSession&, const THandledException&) override {
    firstStageAt = Ticks();
    return {};
  }
  std::string ReportText(const TEngineSession&, const THandledException&) override {
    reportStageAt = Ticks();
    return {};
  }
  bool CheckDuplicate(const THandledException&, bool) override { return false; }
  void TakeScreenshot(const THandledException&) override {}
  void SaveScreenshot(const TEngineSession&, const THandledException&) override {}
  void ReleaseScreenshot() override {}
  bool ShowDialog(TEngineSession&, THandledException&, int, bool, TDialogOutcome&) override {
    return true;
  }
  void AskReproduceSteps(TEngineSession&, THandledException&) override {}
  void AddCustomInformation(const THandledException&, const std::vector<std::string>&) override {}
  void AddReproduceRequest(const THandledException&, const std::string&) override {}
  bool AnswerWeb(const THandledException&, const std::string&) override { return false; }
  void CheckLogVersion(const THandledException&) override {}
  void SaveReportToLog(const THandledException&, ILogStageEvents&) override {}
  void Deliver(const TEngineSession&, const THandledException&) override {}
  void DeleteTemporaryFiles() override {}
};
TTimedStages timedStages;

std::atomic<long long> paintedAt{0};
std::atomic<long long> reportBuiltAt{0}, screenshotAt{0}, screenshotTakenAt{0}, dialogAt{0};
HWND paintedDialog = nullptr;

// The first paint of a window of the handling thread: noted, then the dialog
// is asked to close, as a user's click would.
void NotePaint(HWND window) {
  if (paintedAt != 0) return;
  paintedAt = Ticks();
  paintedDialog = GetAncestor(window, GA_ROOT);
  PostMessageA(paintedDialog, WM_CLOSE, 0, 0);
}

LRESULT CALLBACK PaintFetched(int code, WPARAM remove, LPARAM message) {
  const auto* m = reinterpret_cast<const MSG*>(message);
  if (code == HC_ACTION && remove == PM_REMOVE && m->message == WM_PAINT) NotePaint(m->hwnd);
  return CallNextHookEx(nullptr, code, remove, message);
}

LRESULT CALLBACK PaintSent(int code, WPARAM sent, LPARAM message) {
  const auto* m = reinterpret_cast<const CWPRETSTRUCT*>(message);
  if (code == HC_ACTION && m->message == WM_PAINT) NotePaint(m->hwnd);
  return CallNextHookEx(nullptr, code, sent, message);
}

// The engine's own stages, noting when the first stage and the report stage
// begin and when the dialog first paints.
class TDialogTimedStages final : public IHandlingStages {
 public:
  explicit TDialogTimedStages(IHandlingStages& own) : own_(own) {}
  std::string BugIdentifier(const TEngineSession& s, const THandledException& x) override {
    firstStageAt = Ticks();
    return own_.BugIdentifier(s, x);
  }
  std::string ReportText(const TEngineSession& s, const THandledException& x) override {
    reportStageAt = Ticks();
    std::string text = own_.ReportText(s, x);
    reportBuiltAt = Ticks();
    return text;
  }
  bool CheckDuplicate(const THandledException& x, bool count) override {
    return own_.CheckDuplicate(x, count);
  }
  void TakeScreenshot(const THandledException& x) override {
    screenshotAt = Ticks();
    own_.TakeScreenshot(x);
    screenshotTakenAt = Ticks();
  }
  void SaveScreenshot(const TEngineSession& s, const THandledException& x) override {
    own_.SaveScreenshot(s, x);
  }
  void ReleaseScreenshot() override { own_.ReleaseScreenshot(); }
  void CaptureWorkArea() override { own_.CaptureWorkArea(); }
  bool ShowDialog(TEngineSession& s, THandledException& x, int kind, bool beep,
                  TDialogOutcome& outcome) override {
    dialogAt = Ticks();
    const DWORD thread = GetCurrentThreadId();
    HHOOK fetched = SetWindowsHookExA(WH_GETMESSAGE, &PaintFetched, nullptr, thread);
    HHOOK sent = SetWindowsHookExA(WH_CALLWNDPROCRET, &PaintSent, nullptr, thread);
    const bool shown = own_.ShowDialog(s, x, kind, beep, outcome);
    if (fetched) UnhookWindowsHookEx(fetched);
    if (sent) UnhookWindowsHookEx(sent);
    return shown;
  }
  void AskReproduceSteps(TEngineSession& s, THandledException& x) override {
    own_.AskReproduceSteps(s, x);
  }
  void AddCustomInformation(const THandledException& x,
                            const std::vector<std::string>& lines) override {
    own_.AddCustomInformation(x, lines);
  }
  void AddReproduceRequest(const THandledException& x, const std::string& note) override {
    own_.AddReproduceRequest(x, note);
  }
  bool AnswerWeb(const THandledException& x, const std::string& content) override {
    return own_.AnswerWeb(x, content);
  }
  void CheckLogVersion(const THandledException& x) override { own_.CheckLogVersion(x); }
  void SaveReportToLog(const THandledException& x, ILogStageEvents& events) override {
    own_.SaveReportToLog(x, events);
  }
  void Deliver(const TEngineSession& s, const THandledException& x) override { own_.Deliver(s, x); }
  void DeleteTemporaryFiles() override { own_.DeleteTemporaryFiles(); }

 private:
  IHandlingStages& own_;
};

class EBenchFault : public Exception {
 public:
  using Exception::Exception;
};

// A thread whose exception nothing catches: the engine handles it at the raise.
class TFaultingThread final : public TThread {
 protected:
  void Execute() override {
    raisedAt = Ticks();
    throw EBenchFault("a fault nothing catches");
  }
};

// A thread that waits, so the process has more threads for the engine to list.
class TWaitingThread final : public TThread {
 public:
  explicit TWaitingThread(HANDLE stop) : stop_(stop) {}

 protected:
  void Execute() override { WaitForSingleObject(stop_, INFINITE); }

 private:
  HANDLE stop_;
};
#endif

}  // namespace

extern "C" {

#ifdef VIPC_BENCH_WITH_ENGINE
BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) StartEngineUnits(engine);
  if (reason == DLL_THREAD_DETACH) EngineThreadEnds();
  if (reason == DLL_PROCESS_DETACH) EndEngineUnits();
  return TRUE;
}
#endif

// Raises and catches `count` exceptions five frames below the catch.
__declspec(dllexport) int BenchThrowAndCatch(int count) {
  int caught = 0;
  for (int i = 0; i < count; ++i) {
    try {
      Level(4);
    } catch (const std::exception&) {
      ++caught;
    }
  }
  return caught;
}

// Whether the engine is active in this module.
__declspec(dllexport) int BenchEngineActive() {
#ifdef VIPC_BENCH_WITH_ENGINE
  const TExceptionLogEngine* e = InterceptionEngine();
  return e && e->Session.EngineActive;
#else
  return 0;
#endif
}

#ifdef VIPC_BENCH_WITH_ENGINE
namespace {

// With `threads` - 1 more threads waiting: a fault nothing catches in one
// thread, handled with `stages`.
void FaultAmongThreads(int threads, IHandlingStages& stages) {
  TExceptionLogEngine* e = InterceptionEngine();
  e->Session.Stages = &stages;
  HANDLE stop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  std::vector<std::unique_ptr<TWaitingThread>> waiting;
  for (int i = 1; i < threads; ++i) {
    waiting.push_back(std::make_unique<TWaitingThread>(stop));
    waiting.back()->Start();
  }
  Sleep(200);  // every thread is up and waiting
  TFaultingThread faulting;
  faulting.Start();
  faulting.WaitFor();
  SetEvent(stop);
  for (auto& thread : waiting) thread->WaitFor();
  CloseHandle(stop);
  e->Session.Stages = e->Session.OwnStages.get();
}

double SecondsSinceRaise(long long at) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  return at ? static_cast<double>(at - raisedAt) / static_cast<double>(frequency.QuadPart) : -1;
}

}  // namespace
#endif

// With `threads` - 1 more threads waiting: a fault nothing catches in one
// thread; the seconds from the raise to the first stage and to the report
// stage. Both negative when the module carries no engine.
__declspec(dllexport) void BenchFaultToStage(int threads, double* toFirst, double* toReport) {
  *toFirst = *toReport = -1;
#ifdef VIPC_BENCH_WITH_ENGINE
  if (!InterceptionEngine()) return;
  FaultAmongThreads(threads, timedStages);
  *toFirst = SecondsSinceRaise(firstStageAt);
  *toReport = SecondsSinceRaise(reportStageAt);
#else
  (void)threads;
#endif
}

// The moments of one handled fault, in seconds from the raise (negative:
// not reached).
struct TFaultMoments {
  double FirstStage, ReportStage, ReportBuilt, Screenshot, ScreenshotTaken, Dialog, Paint;
};

// The same fault handled by the engine's own stages with the classic
// dialog, which is closed once it has painted. `cached` false: the session's
// report facts cache is switched off for this fault.
__declspec(dllexport) void BenchFaultToDialog(int threads, int cached, TFaultMoments* moments) {
  *moments = {-1, -1, -1, -1, -1, -1, -1};
#ifdef VIPC_BENCH_WITH_ENGINE
  TExceptionLogEngine* e = InterceptionEngine();
  if (!e || !e->Session.OwnStages) return;
  // One cache switched off serves every such fault: each cache's thread is
  // a thread of the process the other's reports scan.
  static std::unique_ptr<TReportFactsCache> other = std::make_unique<TReportFactsCache>(false);
  if (!cached) std::swap(other, e->Session.ReportFacts);
  TDovaroModuleOptionsEx& options = CurrentZuderaDodOptions();
  const std::uint8_t kind = options.DialogKind();
  options.SetDialogKind(kClassicDialog);
  firstStageAt = reportStageAt = paintedAt = 0;
  reportBuiltAt = screenshotAt = screenshotTakenAt = dialogAt = 0;
  TDialogTimedStages stages(*e->Session.OwnStages);
  FaultAmongThreads(threads, stages);
  options.SetDialogKind(kind);
  if (!cached) std::swap(other, e->Session.ReportFacts);
  *moments = {SecondsSinceRaise(firstStageAt),      SecondsSinceRaise(reportStageAt),
              SecondsSinceRaise(reportBuiltAt),     SecondsSinceRaise(screenshotAt),
              SecondsSinceRaise(screenshotTakenAt), SecondsSinceRaise(dialogAt),
              SecondsSinceRaise(paintedAt)};
#else
  (void)threads;
  (void)cached;
#endif
}

}  // extern "C"
