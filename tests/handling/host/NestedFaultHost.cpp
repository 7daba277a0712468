// A host built as a user builds a program, with -g and nothing after the
// link: main calls four nested routines of its own and the last one writes
// through a pointer to nowhere, in the main thread or in a second thread.
// It loads handling_probe.dll (the engine) and writes each call's line to
// the journal, so the test knows where every frame of the report stands:
//   nested_fault_host_<level>.exe nested-main|nested-thread
#include <windows.h>

#include <string>

#include "tests/handling/probe/Journal.h"

namespace {

HMODULE probe = nullptr;
volatile int depth = 0;  // work after each call, so no call becomes a jump
volatile std::uintptr_t nowhere = 0x10;

template <class Function>
Function Probe(const char* name) {
  return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(probe, name)));
}

// Journals "host: line <routine> <line>" for the call or write on its line.
int Mark(const char* routine, int line) {
  JournalLine(std::string("host: line ") + routine + " " + std::to_string(line));
  return 0;
}

__attribute__((noinline)) int WriteRecord(int value) {
  if (Mark("WriteRecord", __LINE__) == 0) *reinterpret_cast<volatile int*>(nowhere) = value;
  return depth + 1;
}

}  // namespace

namespace storage {
__attribute__((noinline)) int ReadSection(int value) {
  const int result = (Mark("storage::ReadSection", __LINE__), WriteRecord(value + 1));
  return result + depth;
}
}  // namespace storage

class TProject {
 public:
  __attribute__((noinline)) int OpenDocument(int value);
};

__attribute__((noinline)) int TProject::OpenDocument(int value) {
  const int result = (Mark("TProject::OpenDocument", __LINE__), storage::ReadSection(value * 2));
  return result + depth;
}

__attribute__((noinline)) int LoadProject(int value) {
  TProject project;
  const int result = (Mark("LoadProject", __LINE__), project.OpenDocument(value + 3));
  return result + depth;
}

namespace {
DWORD WINAPI ProjectThread(void*) {
  const int result = (Mark("ProjectThread", __LINE__), LoadProject(1));
  return static_cast<DWORD>(result + depth);
}
}  // namespace

int main(int argc, char** argv) {
  probe = LoadLibraryA("handling_probe.dll");
  if (argc < 2 || !probe) return 97;
  JournalLine("host: main thread=" + std::to_string(GetCurrentThreadId()));
  Probe<void (*)()>("ProbeWatch")();
  char journal[MAX_PATH] = {};
  GetEnvironmentVariableA("VIPC_HANDLING_JOURNAL", journal, sizeof journal);
  Probe<void (*)(const char*)>("ProbeUseEngineStages")((std::string(journal) + ".elf").c_str());
  Probe<void (*)(const char*, unsigned)>("ProbeSetOption")("DialogKind", 0);
  if (std::string(argv[1]) == "nested-thread") {
    HANDLE thread = CreateThread(nullptr, 0, &ProjectThread, nullptr, 0, nullptr);
    WaitForSingleObject(thread, INFINITE);
    return 0;
  }
  const int result = (Mark("main", __LINE__), LoadProject(argc));
  return result + depth;
}
