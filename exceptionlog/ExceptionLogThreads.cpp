/*
 * Hooks CreateThread, ResumeThread and ExitThread in this module's kernel32 imports. Each thread
 * created while the engine is active gets a threads-list entry holding its creator, handle, the
 * creator's stack at resume and its own stack top, and the entry and thread block are dropped at
 * ExitThread. A routine starting near TThread::ThreadProc marks a thread object. Engine classes
 * pass straight through, while the others get their Execute slot replaced once per method table.
 * The replaced Execute is stored in a map guarded by executeLock and looked up by HookedExecute on
 * every call.
 */
#include "exceptionlog/ExceptionLogThreads.h"

#include <windows.h>

#include <cstring>
#include <exception>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "snapshot/ESnapshotThreads.h"
#include "hook/EHook.h"
#include "core/ECoreModules.h"
#include "exceptionlog/ExceptionLogClasses.h"
#include "exceptionlog/ExceptionLogEngine.h"
#include "exceptionlog/ExceptionLogProcess.h"
#include "exceptionlog/ExceptionLogThreadBlock.h"
#include "platform/runtime/Thread.h"

namespace {

using TCreateThread = HANDLE(WINAPI*)(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE, LPVOID,
                                      DWORD, LPDWORD);
using TResumeThread = DWORD(WINAPI*)(HANDLE);
using TExitThread = void(WINAPI*)(DWORD);
using TExecute = void(__attribute__((thiscall)) *)(TThread*);

// These start as the direct routines and are replaced only when an import hook succeeds, so the
// hooks can always call through.
TCreateThread realCreateThread = &CreateThread;
TResumeThread realResumeThread = &ResumeThread;
TExitThread realExitThread = &ExitThread;

// A start address from ThreadProc up to 63 bytes past it counts as the thread-object wrapper. For
// example, ThreadProc+16 qualifies, and its parameter is then read as a TThread.
constexpr std::uintptr_t kWrapperReach = 64;

// The Execute each hooked class had, by its method table.
std::mutex executeLock;
std::map<TMethodTable, TExecute>& OriginalExecutes() {
  // This is made at its first call, which PrepareThreadHookTable forces early.
  static std::map<TMethodTable, TExecute> originals;
  return originals;
}

// The Execute slot of our thread class.
struct TSlotProbe : TThread {
  void Execute() override {}
  // The Execute slot index is taken from an overriding probe, so it is the same index for every
  // TThread subclass.
  static std::ptrdiff_t Slot() { return VirtualMethodSlot(&TSlotProbe::Execute); }
};

void __attribute__((thiscall)) HookedExecute(TThread* thread) {
  TExecute original = nullptr;
  {
    std::lock_guard guard(executeLock);
    // The lock covers only the lookup, not the call to the original.
    const auto found = OriginalExecutes().find(MethodTableOf(*thread));
    if (found != OriginalExecutes().end()) original = found->second;
  }
  // With no original recorded for this method table, nothing runs.
  if (!original) return;
  try {
    original(thread);
  } catch (...) {
    // The raise was reported where it happened, with its stack intact,
    // unless it named a thread for a debugger; the thread procedure ends the
    // thread as ever.
    throw;
  }
}

// The start of a thread of this module: records the thread's stack base in
// its entry, then runs the real routine.
struct TStart {
  LPTHREAD_START_ROUTINE Routine;
  LPVOID Parameter;
};

DWORD WINAPI StartThread(LPVOID argument) {
  // The start block is copied and freed before the routine runs, so it lives only until the thread
  // starts.
  const TStart start = *static_cast<TStart*>(argument);
  HeapFree(GetProcessHeap(), 0, argument);
  const DWORD id = GetCurrentThreadId();
  const TAddress top = CallingThreadStackTop();
  // The entry was added while the thread was still suspended, so this update finds it.
  ThreadsList().Update(id, [top](TDovaroThreadEntry& entry) { entry.StackTop = top; });
  return start.Routine(start.Parameter);
}

void HookExecuteOf(TThread* thread) {
  const TMethodTable table = MethodTableOf(*thread);
  std::lock_guard guard(executeLock);
  // Each method table is hooked once, and later threads of the same class skip the hook.
  if (OriginalExecutes().count(table)) return;
  try {
    void* replaced =
        HookVirtualMethod(table, TSlotProbe::Slot(), reinterpret_cast<void*>(&HookedExecute));
    // A slot that already held HookedExecute is not stored, since storing it would make
    // HookedExecute call itself.
    if (replaced && replaced != reinterpret_cast<void*>(&HookedExecute)) {
      OriginalExecutes()[table] = reinterpret_cast<TExecute>(replaced);
    }
  } catch (...) {
    // The class stays unhooked: its exceptions still end the thread.
  }
}

HANDLE WINAPI HookedCreateThread(LPSECURITY_ATTRIBUTES security, SIZE_T stack,
                                 LPTHREAD_START_ROUTINE routine, LPVOID parameter, DWORD flags,
                                 LPDWORD threadId) {
  TExceptionLogEngine* engine = InterceptionEngine();
  if (!engine || !engine->Session.EngineActive) {
    return realCreateThread(security, stack, routine, parameter, flags, threadId);
  }
  TDovaroThreadEntry entry;
  entry.Parameter = parameter;
  entry.ThreadProcedure = reinterpret_cast<void*>(routine);
  entry.CreatorThreadId = GetCurrentThreadId();
  const auto start = reinterpret_cast<std::uintptr_t>(routine);
  const auto wrapper = reinterpret_cast<std::uintptr_t>(&TThread::ThreadProc);
  bool engineThread = false;
  // Threads whose routine lies outside the wrapper's reach are listed and wrapped but their
  // Execute is untouched.
  if (start >= wrapper && start < wrapper + kWrapperReach) {
    auto* object = static_cast<TThread*>(parameter);
    engineThread = IsEngineThreadClass(object);
    entry.ThreadObject = object;
    if (!engineThread) HookExecuteOf(object);
  }
  // Engine threads are neither wrapped by StartThread nor listed.
  if (engineThread) return realCreateThread(security, stack, routine, parameter, flags, threadId);
  auto* started = static_cast<TStart*>(HeapAlloc(GetProcessHeap(), 0, sizeof(TStart)));
  // If the allocation fails, the thread is still created, but it is unlisted and unwrapped.
  if (!started) return realCreateThread(security, stack, routine, parameter, flags, threadId);
  *started = {routine, parameter};
  DWORD id = 0;
  HANDLE thread =
      realCreateThread(security, stack, &StartThread, started, flags | CREATE_SUSPENDED, &id);
  if (!thread) {
    HeapFree(GetProcessHeap(), 0, started);
    return nullptr;
  }
  if (threadId) *threadId = id;
  entry.ThreadId = id;
  entry.ThreadHandle = thread;
  ThreadsList().Add(entry);
  if (!(flags & CREATE_SUSPENDED)) realResumeThread(thread);
  return thread;
}

DWORD WINAPI HookedResumeThread(HANDLE thread) {
  TExceptionLogEngine* engine = InterceptionEngine();
  const TThreadBlock* block = ExistingThreadBlock();
  // The creator's stack is copied only for callers that are neither engine threads nor excluded
  // threads.
  if (engine && engine->Session.EngineActive && !(block && block->EngineThread) &&
      !engine->Session.IsExcludedThread(GetCurrentThreadId())) {
    if (auto copy = CopyCallingThreadStack()) {
      ThreadsList().UpdateCreatorStack(thread, GetCurrentThreadId(), std::move(copy));
    }
  }
  return realResumeThread(thread);
}

void WINAPI HookedExitThread(DWORD code) {
  // The entry and block go first because the real ExitThread does not return.
  DeleteCallingThreadEntry();
  FreeCurrentThreadBlock();
  realExitThread(code);
}

template <class Routine>
void HookKernelImport(const std::string& module, const char* name, Routine replacement,
                      Routine& real) {
  const std::vector<std::string> modules = {module, std::string(), std::string()};
  void* replaced = nullptr;
  try {
    if (HookImport(modules, "kernel32.dll", true, replaced, reinterpret_cast<void*>(replacement),
                   name) &&
        replaced) {
      // The real pointer changes only when the hook reports the routine it replaced.
      real = reinterpret_cast<Routine>(replaced);
    }
  } catch (...) {
    // The point stays absent.
  }
}

}  // namespace

bool IsExecuteHook(std::uintptr_t function) noexcept {
  return function == reinterpret_cast<std::uintptr_t>(&HookedExecute);
}

bool IsEngineThreadClass(const void* threadObject) {
  const std::string name = ExceptionClassName(threadObject);
  // A name matches exactly or as a qualified suffix, so "app::TSendThread" matches but
  // "MyTSendThread" does not.
  return name == "TExceptionThread" || name == "TFreezeThread" || name == "TSendThread" ||
         name == "TSendDialogThread" || name.ends_with("::TExceptionThread") ||
         name.ends_with("::TFreezeThread") || name.ends_with("::TSendThread") ||
         name.ends_with("::TSendDialogThread");
}

void InstallThreadHooks(TEngineSession& session) {
  const std::string module = CurrentModuleFileName();
  (void)session;
  HookKernelImport(module, "CreateThread", &HookedCreateThread, realCreateThread);
  HookKernelImport(module, "ResumeThread", &HookedResumeThread, realResumeThread);
  HookKernelImport(module, "ExitThread", &HookedExitThread, realExitThread);
}

void PrepareThreadHookTable() {
  // The call is made only for its side effect of constructing the static map.
  OriginalExecutes();
}
