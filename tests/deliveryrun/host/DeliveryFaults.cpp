// The host's own module with the fault: it carries engine data of a version
// inside the handling engine's window, so the engine hands it the delivery's
// events through its exports. What the events saw goes to the journal; the
// environment says how a subscriber answers:
//   VIPC_DELIVERY_SKIP_MAIL=1   ActBeforeMail clears the flag
//   VIPC_DELIVERY_RETRIES=N     the first N failed steps are retried
#include <windows.h>

#include <tlhelp32.h>

#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "exceptionlog/ExceptionLogTypes.h"
#include "tests/handling/probe/Journal.h"

namespace {

volatile std::uintptr_t nowhere = 0x10;
int retriesLeft = -1;

// Set when a step's first event came.
HANDLE DeliveryBegan() {
  static const HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  return event;
}

std::string Environment(const char* name) {
  char value[256] = {};
  GetEnvironmentVariableA(name, value, sizeof value);
  return value;
}

class EDeliveryProbeFault : public std::exception {
 public:
  const char* what() const noexcept override { return "The host handed this fault over."; }
};

std::string Thread() {
  return std::to_string(GetCurrentThreadId());
}

int ProcessModuleCount() {
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return -1;
  int count = 0;
  MODULEENTRY32 entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Module32First(snapshot, &entry); more; more = Module32Next(snapshot, &entry)) {
    ++count;
  }
  CloseHandle(snapshot);
  return count;
}

}  // namespace

extern "C" {

__declspec(dllexport) void __stdcall ZuderaDod_ExceptionActionNotifyEvent(
    const TDovaroExceptionRecord*, int action, bool* flag) {
  if (action == 4 && flag && Environment("VIPC_DELIVERY_SKIP_MAIL") == "1") *flag = false;
  if (action == 4 || action == 6) SetEvent(DeliveryBegan());
  JournalLine("action " + std::to_string(action) + " thread=" + Thread());
}

__declspec(dllexport) void __stdcall ZuderaDod_ExceptionErrorNotifyEvent(
    const TDovaroExceptionRecord*, int action, bool* retry) {
  if (retriesLeft < 0) retriesLeft = std::atoi(Environment("VIPC_DELIVERY_RETRIES").c_str());
  const bool again = retriesLeft > 0;
  if (again) --retriesLeft;
  if (retry) *retry = again;
  JournalLine("error " + std::to_string(action) + " retry=" + (again ? "yes" : "no") +
              " thread=" + Thread());
}

// The web step asks for its fields once the package is made: the process's
// modules then are the ones a minidump in it could list.
__declspec(dllexport) void __stdcall ZuderaDod_CustomWebFieldsRequestEvent(
    const TDovaroExceptionRecord*, const std::vector<std::string>*) {
  JournalLine("web fields thread=" + Thread());
  JournalLine("modules " + std::to_string(ProcessModuleCount()));
}

__declspec(dllexport) __attribute__((noinline)) void DeliveryFaultsWrite() {
  JournalLine("raising thread=" + Thread());
  *reinterpret_cast<volatile int*>(nowhere) = 1;  // the host's own bug
}

// Calls itself until the thread's stack is exhausted; the frame is used
// after the call, so the call stays a call. The recursion without end is
// the point.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winfinite-recursion"
__attribute__((noinline)) int DeliveryFaultsRecurse(int depth) {
  volatile char frame[512];
  frame[0] = static_cast<char>(depth);
  return DeliveryFaultsRecurse(depth + 1) + frame[0];
}
#pragma GCC diagnostic pop

__declspec(dllexport) __attribute__((noinline)) int DeliveryFaultsOverflow() {
  JournalLine("raising thread=" + Thread());
  return DeliveryFaultsRecurse(0);
}

// The write to nowhere in a second thread, while the first one waits for it.
__attribute__((noinline)) DWORD WINAPI DeliveryFaultsSecondThread(void*) {
  DeliveryFaultsWrite();
  return 0;
}

__declspec(dllexport) __attribute__((noinline)) void DeliveryFaultsWriteInThread() {
  if (HANDLE thread = CreateThread(nullptr, 0, DeliveryFaultsSecondThread, nullptr, 0, nullptr)) {
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
  }
}

DWORD WINAPI DeliveryFaultsWaitForever(void*) {
  Sleep(INFINITE);
  return 0;
}

// Threads that wait for the process's end, so that it has `count` threads
// more at the fault.
__declspec(dllexport) void DeliveryFaultsIdleThreads(int count) {
  for (int i = 0; i < count; ++i) {
    if (HANDLE thread = CreateThread(nullptr, 0, DeliveryFaultsWaitForever, nullptr, 0, nullptr)) {
      CloseHandle(thread);
    }
  }
}

namespace {

using TManager = BOOL(__stdcall*)(const void*, std::uintptr_t, int, HMODULE);

// Hands an exception of this module to the engine module's ExceptionManager,
// as a framework hook would, and waits until its delivery has begun (a
// background sender takes the handling lock once it starts). Null when the
// engine module has no manager.
TManager HandOverUntilDeliveryBegins(HMODULE engine, std::uintptr_t address) {
  auto manager = reinterpret_cast<TManager>(
      reinterpret_cast<void*>(GetProcAddress(engine, "ExceptionManager")));
  if (!manager) return nullptr;
  JournalLine("raising thread=" + Thread());
  static EDeliveryProbeFault fault;
  manager(&fault, address, 0, nullptr);
  JournalLine("handed over");
  if (WaitForSingleObject(DeliveryBegan(), 60000) != WAIT_OBJECT_0) {
    JournalLine("the delivery did not begin");
  }
  return manager;
}

}  // namespace

// Hands an exception over, then waits for any delivery still running (the
// manager takes the handling lock first).
__declspec(dllexport) __attribute__((noinline)) int DeliveryFaultsHandOver(HMODULE engine) {
  const TManager manager = HandOverUntilDeliveryBegins(
      engine, reinterpret_cast<std::uintptr_t>(&DeliveryFaultsHandOver) + 16);
  if (!manager) return 2;
  manager(nullptr, 0, 0, nullptr);
  JournalLine("delivery over");
  return 0;
}

// Hands an exception over, then unloads the engine module while its
// background sender still delivers, and waits until the module is gone.
__declspec(dllexport)
    __attribute__((noinline)) int DeliveryFaultsHandOverAndUnload(HMODULE engine) {
  char name[MAX_PATH] = {};
  GetModuleFileNameA(engine, name, sizeof name);
  if (!HandOverUntilDeliveryBegins(
          engine, reinterpret_cast<std::uintptr_t>(&DeliveryFaultsHandOverAndUnload) + 16)) {
    return 2;
  }
  FreeLibrary(engine);
  JournalLine("engine released");
  for (int step = 0; step < 60000 / 5 && GetModuleHandleA(name); ++step) Sleep(5);
  JournalLine(GetModuleHandleA(name) ? "the engine stayed loaded" : "engine unloaded");
  return 0;
}

}  // extern "C"
