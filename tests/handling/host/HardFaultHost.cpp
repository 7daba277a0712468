// A host program of the hard-fault tests: it loads handling_probe.dll (a
// module that carries the engine, with the engine's own report and log
// stages and no dialog) unless told "--no-engine", then faults in one of the
// hard ways named on its command line. The test reads the exit code, the log
// and the journal; the same host without the module is the reference.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "tests/handling/host/ProbeExports.h"
#include "tests/handling/probe/Journal.h"

namespace {

volatile std::uintptr_t nowhere = 0x10;

__attribute__((noinline)) void WriteNowhere() {
  *reinterpret_cast<volatile int*>(nowhere) = 1;
}

// Each call keeps a frame of its own: nothing turns it into a loop.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winfinite-recursion"
__attribute__((noinline)) int Recurse(int depth) {
  volatile char frame[256];
  frame[depth & 255] = static_cast<char>(depth);
  return Recurse(depth + 1) + frame[(depth * 7) & 255];
}
#pragma GCC diagnostic pop

DWORD WINAPI RecursingThread(void*) {
  return static_cast<DWORD>(Recurse(0));
}

DWORD WINAPI FaultingThread(void*) {
  WriteNowhere();
  return 0;
}

// The earlier report of the log: a fault of its own, so that no later fault
// counts as its repeat.
__attribute__((noinline)) void ReadNowhere() {
  nowhere = *reinterpret_cast<volatile std::uintptr_t*>(nowhere + 4);
}

DWORD WINAPI SeedThread(void*) {
  ReadNowhere();
  return 0;
}

void RunInThread(LPTHREAD_START_ROUTINE routine, void* argument = nullptr) {
  HANDLE thread = CreateThread(nullptr, 0, routine, argument, 0, nullptr);
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
}

HANDLE NamedEvent(const char* variable) {
  char name[128] = {};
  GetEnvironmentVariableA(variable, name, sizeof name);
  return CreateEventA(nullptr, TRUE, FALSE, name[0] ? name : nullptr);
}

// Words that are neither code nor stack addresses.
std::uint32_t RandomWord(std::uint32_t& state) {
  state = state * 1103515245u + 12345u;
  return (state & 0x7FFFFFF0u) | 0x0BAD0001u;
}

// The thread's stack below the caller overwritten with random words and the
// first SEH record pointed into them; the stack pointer stays in them.
DWORD WINAPI GarbageChainThread(void*) {
  std::uint32_t words[4096];
  std::uint32_t state = 2024;
  for (std::uint32_t& word : words) word = RandomWord(state);
  asm volatile(
      "movl %0, %%fs:0\n\t"
      "movl %1, %%esp\n\t"
      "xorl %%eax, %%eax\n\t"
      "movl %%eax, 0x10(%%eax)\n\t"
      :
      : "r"(&words[64]), "r"(&words[2048])
      : "eax", "memory");
  return 0;
}

// The stack from here to the first SEH record overwritten (the record itself
// intact), then a fault.
DWORD WINAPI OverwrittenStackThread(void*) {
  asm volatile(
      "movl %%fs:0, %%ecx\n\t"
      "subl %%esp, %%ecx\n\t"
      "shrl $2, %%ecx\n\t"
      "subl $1, %%ecx\n\t"
      "movl %%esp, %%edi\n\t"
      "movl $0x0BADF00D, %%eax\n\t"
      "cld\n\t"
      "rep stosl\n\t"
      "xorl %%eax, %%eax\n\t"
      "movl %%eax, 0x10(%%eax)\n\t"
      :
      :
      : "eax", "ecx", "edi", "memory");
  return 0;
}

// The stack pointer into `words`, then a fault.
[[noreturn]] void FaultWithStackAt(void* top) {
  asm volatile(
      "movl %0, %%esp\n\t"
      "xorl %%eax, %%eax\n\t"
      "movl %%eax, 0x10(%%eax)\n\t"
      :
      : "r"(top)
      : "eax", "memory");
  __builtin_unreachable();
}

std::uint32_t randomWords[64 * 1024];

DWORD WINAPI RandomStackThread(void*) {
  std::uint32_t state = 7;
  for (std::uint32_t& word : randomWords) word = RandomWord(state);
  FaultWithStackAt(&randomWords[32 * 1024]);
}

DWORD WINAPI TinyStackThread(void*) {
  void* page = VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  FaultWithStackAt(static_cast<char*>(page) + 256);
}

// A block freed and then written: the heap's links in it point nowhere, and
// the next allocation of its size walks them.
void CorruptHeapBlocks(bool processHeap) {
  void* blocks[16];
  for (void*& block : blocks) {
    block = processHeap ? HeapAlloc(GetProcessHeap(), 0, 48) : std::malloc(48);
  }
  for (int i = 2; i < 16; i += 2) {
    if (processHeap) {
      HeapFree(GetProcessHeap(), 0, blocks[i]);
    } else {
      std::free(blocks[i]);
    }
    std::memset(blocks[i], 0x41, 48);
  }
  // The header of a block in use overwritten as well.
  std::memset(static_cast<char*>(blocks[1]) - 8, 0x41, 8);
}

HANDLE heapHeld = nullptr;

DWORD WINAPI HoldHeapLock(void*) {
  HeapLock(GetProcessHeap());
  SetEvent(heapHeld);
  Sleep(INFINITE);
  return 0;
}

DWORD WINAPI HoldLoaderLock(void*) {
  LoadLibraryA("hard_fault_loader_holder.dll");  // its entry never returns
  return 0;
}

HANDLE startTogether = nullptr;

DWORD WINAPI FaultTogether(void*) {
  WaitForSingleObject(startTogether, INFINITE);
  WriteNowhere();
  return 0;
}

int Sixteen() {
  startTogether = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE threads[16];
  for (HANDLE& thread : threads)
    thread = CreateThread(nullptr, 0, &FaultTogether, nullptr, 0, nullptr);
  SetEvent(startTogether);
  WaitForMultipleObjects(16, threads, TRUE, INFINITE);
  return 0;
}

int NoAddressSpaceLeft() {
  for (SIZE_T size = 64 * 1024 * 1024; size >= 64 * 1024; size /= 2) {
    while (VirtualAlloc(nullptr, size, MEM_RESERVE, PAGE_NOACCESS)) {
    }
  }
  JournalLine("host: no address space left");
  WriteNowhere();
  return 0;
}

// Threads that make window calls while the module is loaded and unloaded:
// one creates, shows and messages windows, one enumerates every window and
// sends each a message with a time-out (a watcher).
volatile LONG windowsStop = 0;

DWORD WINAPI MakeWindows(void*) {
  while (!windowsStop) {
    HWND window = CreateWindowA("STATIC", "made", WS_OVERLAPPEDWINDOW, 0, 0, 120, 80, nullptr,
                                nullptr, nullptr, nullptr);
    ShowWindow(window, SW_SHOW);
    SendMessageA(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("shown"));
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
    DestroyWindow(window);
  }
  return 0;
}

BOOL CALLBACK MessageEachWindow(HWND window, LPARAM) {
  DWORD_PTR answer = 0;
  SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 100, &answer);
  char text[64];
  SendMessageTimeoutA(window, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text),
                      SMTO_ABORTIFHUNG, 100, &answer);
  return TRUE;
}

DWORD WINAPI WatchWindows(void*) {
  while (!windowsStop) EnumWindows(&MessageEachWindow, 0);
  return 0;
}

int LoadAndUnloadWhileWindowsWork(const char* module) {
  HWND own = CreateWindowA("STATIC", "loader", WS_OVERLAPPEDWINDOW, 0, 0, 120, 80, nullptr, nullptr,
                           nullptr, nullptr);
  ShowWindow(own, SW_SHOW);
  HANDLE threads[] = {CreateThread(nullptr, 0, &MakeWindows, nullptr, 0, nullptr),
                      CreateThread(nullptr, 0, &WatchWindows, nullptr, 0, nullptr)};
  for (int round = 1; round <= 25; ++round) {
    HMODULE loaded = LoadLibraryA(module);
    if (!loaded) {
      JournalLine(std::string("host: cannot load ") + module);
      return 95;
    }
    FreeLibrary(loaded);
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
    JournalLine("host: round " + std::to_string(round));
  }
  InterlockedExchange(&windowsStop, 1);
  WaitForMultipleObjects(2, threads, TRUE, INFINITE);
  DestroyWindow(own);
  return 0;
}

int Run(const std::string& scenario) {
  if (scenario == "seed") {
    RunInThread(&SeedThread);
    return 0;
  }
  if (scenario == "recursion-thread") {
    RunInThread(&RecursingThread);
    return 7;
  }
  if (scenario == "recursion-main") return Recurse(0);
  if (scenario == "heap-corrupt-process" || scenario == "heap-corrupt-crt") {
    CorruptHeapBlocks(scenario == "heap-corrupt-process");
    WriteNowhere();
    return 0;
  }
  if (scenario == "unload-race") {
    // The module goes while the fault in the thread is being handled.
    HANDLE notified = NamedEvent("VIPC_HANDLING_NOTIFY_EVENT");
    HANDLE thread = CreateThread(nullptr, 0, &FaultingThread, nullptr, 0, nullptr);
    if (probe) {
      WaitForSingleObject(notified, INFINITE);
      JournalLine("host: unloading");
      FreeLibrary(probe);
      JournalLine("host: unloaded");
    }
    WaitForSingleObject(thread, INFINITE);
    return 0;
  }
  if (scenario == "heap-lock-other") {
    heapHeld = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    CreateThread(nullptr, 0, &HoldHeapLock, nullptr, 0, nullptr);
    WaitForSingleObject(heapHeld, INFINITE);
    WriteNowhere();
    return 0;
  }
  if (scenario == "heap-lock-self") {
    HeapLock(GetProcessHeap());
    WriteNowhere();
    return 0;
  }
  if (scenario == "loader-lock") {
    HANDLE held = NamedEvent("VIPC_LOADER_HELD_EVENT");
    CreateThread(nullptr, 0, &HoldLoaderLock, nullptr, 0, nullptr);
    WaitForSingleObject(held, INFINITE);
    WriteNowhere();
    return 0;
  }
  // Faults in a thread of their own, whose stack they damage.
  const struct {
    const char* Name;
    LPTHREAD_START_ROUTINE Routine;
  } threadFaults[] = {{"garbage-chain", &GarbageChainThread},
                      {"stack-overwritten", &OverwrittenStackThread},
                      {"stack-random", &RandomStackThread},
                      {"stack-tiny", &TinyStackThread}};
  for (const auto& fault : threadFaults) {
    if (scenario != fault.Name) continue;
    RunInThread(fault.Routine);
    return 0;
  }
  if (scenario == "sixteen") return Sixteen();
  if (scenario == "exit-during-handling") {
    // Another thread ends the process while the main thread's fault is
    // being handled.
    HANDLE notified = NamedEvent("VIPC_HANDLING_NOTIFY_EVENT");
    struct TExit {
      static DWORD WINAPI Run(void* event) {
        WaitForSingleObject(static_cast<HANDLE>(event), INFINITE);
        ExitProcess(7);
      }
    };
    CreateThread(nullptr, 0, &TExit::Run, notified, 0, nullptr);
    WriteNowhere();
    return 0;
  }
  if (scenario == "no-address-space") return NoAddressSpaceLeft();
  if (scenario == "abort") {
    std::abort();
  }
  if (scenario == "terminate") {
    throw std::runtime_error("nothing in the host catches this");
  }
  JournalLine("host: unknown scenario " + scenario);
  return 99;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 98;
  if (std::strcmp(argv[1], "load-unload") == 0) {
    return LoadAndUnloadWhileWindowsWork(argc > 2 ? argv[2] : "VInstallParamsClient.dll");
  }
  const bool engine = !(argc > 2 && std::strcmp(argv[2], "--no-engine") == 0);
  if (engine) {
    probe = LoadLibraryA("handling_probe.dll");
    if (!probe) {
      JournalLine("host: cannot load handling_probe.dll");
      return 97;
    }
    Probe<void (*)()>("ProbeWatch")();
    char log[MAX_PATH] = {};
    GetEnvironmentVariableA("VIPC_HANDLING_LOG", log, sizeof log);
    Probe<void (*)(const char*)>("ProbeUseEngineStages")(log);
    SetOption("LogFlags", 0x31);
    SetOption("DialogKind", 0);
  }
  JournalLine("host: main thread=" + std::to_string(GetCurrentThreadId()) + " scenario=" + argv[1]);
  return Run(argv[1]);
}
