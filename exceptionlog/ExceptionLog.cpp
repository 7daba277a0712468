/*
 * Keeps the exception-log unit's state (engine, out-of-memory reserve and context) in a
 * function-local static and publishes the engine through an atomic pointer. StartUp fills in the
 * session. If the module carries no engine data, the engine is still stored but stays inactive.
 * Otherwise the unit turns on the minidump writer, the report facts cache, the main thread's list
 * entry, the guard, interception, the RaiseException hook, thread hooks, the web program, the
 * freeze watch and leak detection. ShutDown takes these down in a fixed order. The exported
 * lookups read the atomic pointer and do nothing, or pass null, when no engine is set.
 */
#include "exceptionlog/ExceptionLog.h"

#include <windows.h>
#include <tlhelp32.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>

#include "attachments/EMinidump.h"
#include "snapshot/ESnapshotThreads.h"
#include "core/ECoreModules.h"
#include "core/ECoreSharedArea.h"
#include "hook/EHook.h"
#include "core/EngineUnits.h"
#include "exceptionlog/EngineGuard.h"
#include "exceptionlog/ExceptionLogClasses.h"
#include "exceptionlog/ExceptionLogEngine.h"
#include "exceptionlog/ExceptionLogEvents.h"
#include "exceptionlog/ExceptionLogFreeze.h"
#include "exceptionlog/ExceptionLogLeaks.h"
#include "exceptionlog/ExceptionLogOs.h"
#include "exceptionlog/ExceptionLogProcess.h"
#include "exceptionlog/ExceptionLogRaise.h"
#include "exceptionlog/ExceptionLogThreadBlock.h"
#include "exceptionlog/ExceptionLogThreads.h"
#include "exceptionlog/ExceptionLogWeb.h"
#include "platform/memory/LiveMemory.h"
#include "report/EReportFactsCache.h"

namespace {

// 64 * 1024 = 65536 bytes, allocated at Init and released at Done.
constexpr std::size_t kOutOfMemoryReserve = 64 * 1024;

struct TUnit {
  std::unique_ptr<TExceptionLogEngine> Engine;
  std::unique_ptr<char[]> Reserve;  // released before handling, for out-of-memory reports
  TEngineContext* Context = nullptr;
};

// PrepareExceptionLogUnit calls this early, so the static is constructed before other statics and
// destroyed after them.
TUnit& Unit() {
  static TUnit unit;
  return unit;
}

// Null before StartUp stores an engine and after ShutDown. It is atomic because the exported
// lookups read it from any thread.
std::atomic<TExceptionLogEngine*> activeEngine{nullptr};

using TRaiseException = void(WINAPI*)(DWORD, DWORD, DWORD, const ULONG_PTR*);
// Set only when the import hook succeeded, which is the only case in which HookedRaiseException is
// installed.
TRaiseException realRaiseException = nullptr;

// Structured exceptions raised through this module's import: where the
// stack walk of a later report starts; the debugger notifications that no
// debugger reads are swallowed.
void WINAPI HookedRaiseException(DWORD code, DWORD flags, DWORD count, const ULONG_PTR* arguments) {
  // A debugger notification with two arguments is dropped only when no debugger is attached, its
  // first argument's record can be read and matches the checked value, and 80 bytes there are
  // readable.
  if (code == kDebuggerNotificationCode && flags == 0 && count == 2 && arguments &&
      !IsDebuggerPresent()) {
    std::uint32_t first = 0;
    if (LiveMemory().ReadRecord(arguments[0], first) && first == 0x1003F &&
        LiveMemory().IsReadable(arguments[0], 80)) {
      return;
    }
  }
  // Thread-naming raises leave the saved stack pointer untouched, so a later report's walk does
  // not start at one of them.
  if (code != kThreadNamingExceptionCode) {
    if (TThreadBlock* block = CurrentThreadBlock()) {
      block->SavedStackPointer = AddressOf(__builtin_frame_address(0));
    }
  }
  // Every raise that is not dropped above goes on to the real routine.
  realRaiseException(code, flags, count, arguments);
}

void HookRaiseException() {
  const std::vector<std::string> modules = {CurrentModuleFileName(), std::string(), std::string()};
  void* replaced = nullptr;
  try {
    // The pointer is kept only when the hook reports success and hands back the replaced routine.
    // A throw is swallowed, so StartUp goes on without the hook.
    if (HookImport(modules, "kernel32.dll", true, replaced,
                   reinterpret_cast<void*>(&HookedRaiseException), "RaiseException") &&
        replaced) {
      realRaiseException = reinterpret_cast<TRaiseException>(replaced);
    }
  } catch (...) {
  }
}

// The process's first thread: the main thread.
std::uint32_t MainThreadId() {
  // The process's thread with the earliest creation time counts as the main thread; if the
  // snapshot fails, the calling thread is used.
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return GetCurrentThreadId();
  std::uint32_t first = 0;
  // Starting at the largest value means the first thread whose times can be read always replaces
  // it.
  ULONGLONG earliest = ~0ULL;
  THREADENTRY32 thread{};
  thread.dwSize = sizeof thread;
  for (BOOL more = Thread32First(snapshot, &thread); more; more = Thread32Next(snapshot, &thread)) {
    if (thread.th32OwnerProcessID != GetCurrentProcessId()) continue;
    const HANDLE handle = OpenThread(THREAD_QUERY_LIMITED_INFORMATION, FALSE, thread.th32ThreadID);
    if (!handle) continue;
    FILETIME created, exited, kernel, user;
    if (GetThreadTimes(handle, &created, &exited, &kernel, &user)) {
      // Joins the halves into one 64-bit count; for example high 1 and low 2 give 2^32 + 2, so the
      // comparison follows creation order.
      const ULONGLONG at = (ULONGLONG{created.dwHighDateTime} << 32) | created.dwLowDateTime;
      if (at < earliest) {
        earliest = at;
        first = thread.th32ThreadID;
      }
    }
    CloseHandle(handle);
  }
  CloseHandle(snapshot);
  // If no thread's times could be read, the calling thread is used.
  return first ? first : GetCurrentThreadId();
}

void ListMainThread(const TEngineSession& session) {
  TDovaroThreadEntry entry;
  entry.ThreadId = session.MainThreadId;
  entry.ThreadHandle =
      OpenThread(THREAD_SUSPEND_RESUME | THREAD_GET_CONTEXT | THREAD_QUERY_INFORMATION, FALSE,
                 session.MainThreadId);
  // The stack top is only known when StartUp runs on the main thread itself.
  if (session.MainThreadId == GetCurrentThreadId()) entry.StackTop = CallingThreadStackTop();
  ThreadsList().Add(entry);
}

void StartUp() {
  TUnit& unit = Unit();
  auto engine = std::make_unique<TExceptionLogEngine>();
  TEngineSession& session = engine->Session;
  session.Module = CurrentModuleHandle();
  const auto main = static_cast<TModuleHandle>(GetModuleHandleA(nullptr));
  // Only a module other than the executable hands over to a compatible main module. The executable
  // itself never gets MainTakesOver, though its own MainModule is set.
  session.MainTakesOver = session.Module != main && IsCompatibleEngine(main);
  session.MainModule = IsCompatibleEngine(main) ? main : nullptr;
  session.OwnInterception = true;
  char folder[MAX_PATH + 1] = {};
  // The zeroed buffer leaves StartFolder empty when the call fails to fill it.
  GetCurrentDirectoryA(sizeof folder, folder);
  session.StartFolder = folder;
  session.InitialisationPhase = true;
  session.MainThreadId = MainThreadId();
  // Without thread blocks, no engine is stored and activeEngine stays null.
  if (!CreateThreadBlocks()) return;
  EventVariables() = TEventHandlers();
  const TDovaroModuleInfo* current = CurrentModuleInfo();
  // An inactive engine is still published, so the lookups find its session with EngineActive
  // false.
  if (!current || !current->EngineDataLoaded) {
    // No engine data: the engine stays inactive in this module.
    unit.Engine = std::move(engine);
    activeEngine = unit.Engine.get();
    return;
  }
  EnsureSharedOptionsArea(session.Module);
  session.EngineActive = true;
  // Looked up now, not at a fault: the faulting process may no longer load
  // a library safely then.
  if (MinidumpSwitchedOn()) session.Minidump = std::make_unique<TMinidumpWriter>();
  session.ReportFacts = std::make_unique<TReportFactsCache>();
  ListMainThread(session);
  unit.Engine = std::move(engine);
  TExceptionLogEngine& active = *unit.Engine;
  // Published before the guard and the interception points are installed.
  activeEngine = &active;
  StartEngineGuard();
  if (session.OwnInterception) {
    // The system interception is skipped when the main module takes over; the RaiseException hook
    // and the thread hooks are installed in either case.
    if (!session.MainTakesOver) InstallOsInterception(session);
    HookRaiseException();
    InstallThreadHooks(session);
  }
  StartWebProgram(session.Module, WebPageFileName(CurrentZuderaDodOptions()),
                  session.OwnInterception);
  const TDovaroModuleOptions& options = CurrentZuderaDodOptions();
  if (options.Enabled() && options.FreezeWatch()) {
    ControlFreezeWatch(session, active.Exception, active.Last, true);
  }
  // Context was set by ExceptionLogInit before it ran StartUp.
  if (unit.Context) ConnectLeakDetection(*unit.Context);
}

void ShutDown() {
  TUnit& unit = Unit();
  TExceptionLogEngine* engine = unit.Engine.get();
  if (!engine) return;
  TEngineSession& session = engine->Session;
  if (session.EngineActive) {
    session.FinalisationPhase = true;
    SaveOptionsForLeakReport();
    if (session.ReportFacts) session.ReportFacts->Close();
    // A handling in progress ends first (or is finished here).
    EndHandlingUnderWay(session, engine->Exception, engine->Last);
    ControlFreezeWatch(session, engine->Exception, engine->Last, false);
    engine->Exception.KeptStack.reset();
    RemoveOsInterception(session);
    StopWebProgram();
    StopEngineGuard();
    session.EngineActive = false;
  }
  // Runs for inactive engines too, because Init installs the last-chance filter for any published
  // engine.
  RemoveLastChanceFilter(session);
  // Cleared before the engine is destroyed, so a lookup never reaches a freed engine.
  activeEngine = nullptr;
  unit.Engine.reset();
  // The thread blocks go last, after the engine that used them.
  FreeThreadBlocks();
}

}  // namespace

TExceptionLogEngine* InterceptionEngine() noexcept {
  return activeEngine.load();
}

void ExceptionLogInit(TEngineContext& context) noexcept {
  TUnit& unit = Unit();
  unit.Context = &context;
  // StartUp runs as a guarded step under this name; if it fails, the unit goes on to the reserve
  // and the filter.
  RunGuardedUnitStep("ExceptionLog.Init", StartUp);
  // With nothrow, a failed allocation leaves Reserve null instead of throwing out of a noexcept
  // function.
  unit.Reserve.reset(new (std::nothrow) char[kOutOfMemoryReserve]);
  // The filter is installed only when StartUp published an engine, whether active or not.
  if (TExceptionLogEngine* engine = activeEngine.load()) InstallLastChanceFilter(engine->Session);
}

void ExceptionLogInitialised() noexcept {
  if (TExceptionLogEngine* engine = activeEngine.load()) {
    engine->Session.InitialisationPhase = false;
  }
}

void ExceptionLogDone() noexcept {
  RunGuardedUnitStep("ExceptionLog.Done", ShutDown);
  // The reserve is released after ShutDown has run.
  Unit().Reserve.reset();
}

void PrepareExceptionLogUnit() noexcept {
  Unit();
}

void ExceptionLogThreadEnds() noexcept {
  FreeCurrentThreadBlock();
}

void ObserveEngineExportFailure(const char*) {
  TExceptionLogEngine* engine = activeEngine.load();
  // Acts only in an active engine whose main module takes over.
  if (!engine || !engine->Session.EngineActive || !engine->Session.MainTakesOver) return;
  // The main module's engine decides about failures that leave this module.
  const std::exception_ptr current = std::current_exception();
  void* object = nullptr;
  std::memcpy(&object, &current, sizeof object);
  const TThreadBlock* block = ExistingThreadBlock();
  // The address comes from the thread block's saved record when there is one, and is 0 otherwise.
  const TAddress address = block && block->HasRecord ? block->Record.ExceptionAddress : 0;
  ExceptionManager(engine->Session, engine->Exception, engine->Last, object, address, hkPlain,
                   engine->Session.Module);
}

bool IsEngineOwnThread(unsigned long threadId) {
  TExceptionLogEngine* engine = activeEngine.load();
  // With no engine published, no thread counts as the engine's own.
  return engine && engine->Session.IsExcludedThread(threadId);
}

void ControlEngineFreezeWatch(bool run) {
  if (TExceptionLogEngine* engine = activeEngine.load()) {
    ControlFreezeWatch(engine->Session, engine->Exception, engine->Last, run);
  }
}

std::optional<std::string> RequestEngineDebugPassword(const TDovaroModuleInfo& module,
                                                      int attempt) {
  TExceptionLogEngine* engine = activeEngine.load();
  // With no engine, null session and exception pointers are passed on.
  std::string password =
      FirePasswordRequest(engine ? &engine->Session : nullptr,
                          engine ? &engine->Exception : nullptr, module.Handle, attempt);
  // An empty answer means no password, so nullopt is returned.
  if (password.empty()) return std::nullopt;
  return password;
}
