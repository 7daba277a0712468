#include "hook/EHookThreadFreeze.h"

#include <windows.h>
#include <tlhelp32.h>
#include <winternl.h>

#include <cstddef>

#include "hook/EHookEndingThreads.h"

namespace {

constexpr DWORD kThreadAccess =
    THREAD_SUSPEND_RESUME | THREAD_GET_CONTEXT | THREAD_SET_CONTEXT | THREAD_QUERY_INFORMATION;
constexpr DWORD kSuspendFailed = static_cast<DWORD>(-1);

// ThreadBasicInformation's record.
struct TThreadBasicInformation {
  NTSTATUS ExitStatus;
  void* TebBaseAddress;
  CLIENT_ID ClientId;
  ULONG_PTR AffinityMask;
  LONG Priority;
  LONG BasePriority;
};
static_assert(sizeof(TThreadBasicInformation) == 28);

// Whether a Tool Help entry is long enough to hold its owner's process id.
bool HasOwner(const THREADENTRY32& entry) {
  return entry.dwSize >=
         offsetof(THREADENTRY32, th32OwnerProcessID) + sizeof entry.th32OwnerProcessID;
}

}  // namespace

bool ThreadHasStarted(void* thread) noexcept {
  // The environment block is what tells a thread that runs from one still
  // being created; a failed question counts as started, and the thread is
  // waited for.
  TThreadBasicInformation information{};
  const NTSTATUS status = NtQueryInformationThread(thread, ThreadBasicInformation, &information,
                                                   sizeof information, nullptr);
  return !NT_SUCCESS(status) || information.TebBaseAddress != nullptr;
}

void TThreadFreeze::THandleCloser::operator()(void* handle) const noexcept {
  CloseHandle(handle);
}

std::vector<TThreadFreeze::THandle> TThreadFreeze::OpenOtherThreads(
    TEngineThreadTest isEngineThread) {
  std::vector<THandle> threads;
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return threads;
  const THandle ownedSnapshot(snapshot);
  const DWORD process = GetCurrentProcessId();
  const DWORD self = GetCurrentThreadId();
  THREADENTRY32 entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
    const DWORD id = entry.th32ThreadID;
    const bool candidate = HasOwner(entry) && entry.th32OwnerProcessID == process && id != self &&
                           !(isEngineThread && isEngineThread(id));
    entry.dwSize = sizeof entry;
    if (!candidate) continue;
    THandle thread(OpenThread(kThreadAccess, FALSE, id));
    if (thread) threads.push_back(std::move(thread));
  }
  return threads;
}

TThreadFreeze::TThreadFreeze(TEngineThreadTest isEngineThread) noexcept {
  try {
    threads_ = OpenOtherThreads(isEngineThread);
  } catch (...) {
    return;  // the list could not be allocated; nothing is suspended
  }
  // From here on nothing allocates or frees: a thread that is not suspended
  // is only closed and its entry left empty.
  for (THandle& thread : threads_) {
    if (SuspendThread(thread.get()) == kSuspendFailed) {
      thread.reset();
      continue;
    }
    // A thread still being created needs no wait, and waiting could last for
    // ever when its creator is suspended: suspended now, it starts only once
    // resumed, and cannot stand in code that is being patched.
    if (!ThreadHasStarted(thread.get())) continue;
    // A thread in the system's exit code may never let the suspension take
    // effect while others are suspended; it runs no code that is patched.
    if (ThreadIsEnding(GetThreadId(thread.get()))) continue;
    // Suspension takes effect later; reading the context waits for it.
    CONTEXT context{};
    context.ContextFlags = CONTEXT_CONTROL;
    GetThreadContext(thread.get(), &context);
  }
}

TThreadFreeze::~TThreadFreeze() {
  for (const THandle& thread : threads_) {
    if (thread) ResumeThread(thread.get());
  }
}

void TThreadFreeze::MoveThreads(std::span<const TThreadMove> moves) noexcept {
  if (moves.empty()) return;
  for (const THandle& thread : threads_) {
    // A thread that had not started stands at its start, never in patched
    // code; it is asked again because it may have started since.
    if (!thread || !ThreadHasStarted(thread.get())) continue;
    if (ThreadIsEnding(GetThreadId(thread.get()))) continue;  // stands in the system's exit code
    CONTEXT context{};
    context.ContextFlags = CONTEXT_CONTROL;
    if (!GetThreadContext(thread.get(), &context)) continue;
    if (const TThreadMove* move = FindMove(moves, context.Eip)) {
      context.Eip = move->To;
      SetThreadContext(thread.get(), &context);
    }
  }
}
