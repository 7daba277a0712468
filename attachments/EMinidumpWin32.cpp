#include "attachments/EMinidump.h"

#include <windows.h>

#include <dbghelp.h>

#include <cstddef>
#include <cstring>

static_assert(sizeof(EXCEPTION_RECORD) == sizeof(TOsExceptionRecord));
static_assert(sizeof(MINIDUMP_THREAD) == 48 && sizeof(MINIDUMP_MODULE) == 108);
static_assert(offsetof(CONTEXT, SegSs) + sizeof(DWORD) == sizeof(TRegisterContext));

namespace {

using TWriteDump = BOOL(WINAPI*)(HANDLE, DWORD, HANDLE, MINIDUMP_TYPE,
                                 PMINIDUMP_EXCEPTION_INFORMATION, PMINIDUMP_USER_STREAM_INFORMATION,
                                 PMINIDUMP_CALLBACK_INFORMATION);

// Stacks, the code window around each instruction pointer and the module
// records: what a debugger needs for the threads' call stacks, no more.
constexpr MINIDUMP_TYPE kDumpKind = MiniDumpNormal;
// The extended registers (floating point and SSE state) lie past the part
// of the context the engine keeps.
constexpr DWORD kExtendedRegistersBit = CONTEXT_EXTENDED_REGISTERS & ~CONTEXT_i386;

struct TDumpChoice {
  DWORD WritingThread;
  const std::function<bool(std::uint32_t)>* LeaveOut;
  const std::function<bool(std::uint64_t)>* LeaveOutModule;
  bool Keeps(DWORD threadId) const {
    return threadId != WritingThread && !(*LeaveOut && (*LeaveOut)(threadId));
  }
  bool KeepsModule(ULONG64 base) const { return !(*LeaveOutModule && (*LeaveOutModule)(base)); }
};

// Leaves threads and modules out: the system's library asks once per thread
// and module, either whether to include it or which parts to write.
BOOL CALLBACK ChooseThreads(PVOID parameter, const PMINIDUMP_CALLBACK_INPUT input,
                            PMINIDUMP_CALLBACK_OUTPUT output) {
  const auto& choice = *static_cast<const TDumpChoice*>(parameter);
  switch (input->CallbackType) {
    case IncludeThreadCallback:
      return choice.Keeps(input->IncludeThread.ThreadId);
    case ThreadCallback:
      if (!choice.Keeps(input->Thread.ThreadId)) output->ThreadWriteFlags = 0;
      return TRUE;
    case IncludeModuleCallback:
      return choice.KeepsModule(input->IncludeModule.BaseOfImage);
    case ModuleCallback:
      if (!choice.KeepsModule(input->Module.BaseOfImage)) output->ModuleWriteFlags = 0;
      return TRUE;
    default:
      return FALSE;  // no extra memory, no cancel
  }
}

bool ReadAt(HANDLE file, DWORD offset, void* data, DWORD size) {
  DWORD done = 0;
  return SetFilePointer(file, static_cast<LONG>(offset), nullptr, FILE_BEGIN) !=
             INVALID_SET_FILE_POINTER &&
         ReadFile(file, data, size, &done, nullptr) && done == size;
}

// The size of one entry of the thread and module lists.
ULONG32 ListEntrySize(ULONG32 streamType) {
  if (streamType == ThreadListStream) return sizeof(MINIDUMP_THREAD);
  if (streamType == ModuleListStream) return sizeof(MINIDUMP_MODULE);
  return 0;
}

// Wine's library sizes the thread and module lists for every thread and
// module of the process, also those the callback left out, and some readers
// then refuse the lists: each size is put right to the entries it holds.
void MendListSizes(HANDLE file) {
  MINIDUMP_HEADER header{};
  if (!ReadAt(file, 0, &header, sizeof header)) return;
  for (ULONG32 i = 0; i < header.NumberOfStreams; ++i) {
    const DWORD at = header.StreamDirectoryRva + i * sizeof(MINIDUMP_DIRECTORY);
    MINIDUMP_DIRECTORY entry{};
    if (!ReadAt(file, at, &entry, sizeof entry)) return;
    const ULONG32 entrySize = ListEntrySize(entry.StreamType);
    if (entrySize == 0) continue;
    ULONG32 count = 0;
    if (!ReadAt(file, entry.Location.Rva, &count, sizeof count)) return;
    const ULONG32 size = sizeof count + count * entrySize;
    if (entry.Location.DataSize <= size) continue;
    entry.Location.DataSize = size;
    DWORD done = 0;
    if (SetFilePointer(file, static_cast<LONG>(at), nullptr, FILE_BEGIN) !=
        INVALID_SET_FILE_POINTER) {
      WriteFile(file, &entry, sizeof entry, &done, nullptr);
    }
  }
}

}  // namespace

bool MinidumpSwitchedOn() {
  char value[8] = {};
  const DWORD length = GetEnvironmentVariableA(kMinidumpSwitchVariable, value, sizeof value);
  return length == 1 && value[0] == '1';
}

TMinidumpWriter::TMinidumpWriter() {
  if (HMODULE library = LoadLibraryA("dbghelp.dll")) {
    write_ = reinterpret_cast<void*>(GetProcAddress(library, "MiniDumpWriteDump"));
  }
}

TMinidumpOutcome TMinidumpWriter::Write(const TMinidumpRequest& request) const {
  if (!write_) return TMinidumpOutcome::NoWriter;
  if (request.FaultingThreadId == GetCurrentThreadId()) return TMinidumpOutcome::OnFaultingThread;
  // The system's library reads whole records: copies of the engine's, with
  // only what they hold.
  EXCEPTION_RECORD record{};
  CONTEXT context{};
  EXCEPTION_POINTERS pointers{&record, &context};
  MINIDUMP_EXCEPTION_INFORMATION exception{};
  const bool withException = request.Record && request.Context;
  if (withException) {
    std::memcpy(&record, request.Record, sizeof record);
    record.ExceptionRecord = nullptr;
    std::memcpy(&context, request.Context, sizeof(TRegisterContext));
    context.ContextFlags &= ~kExtendedRegistersBit;
    exception.ThreadId = request.FaultingThreadId;
    exception.ExceptionPointers = &pointers;
    exception.ClientPointers = FALSE;
  }
  TDumpChoice choice{GetCurrentThreadId(), &request.LeaveOut, &request.LeaveOutModule};
  MINIDUMP_CALLBACK_INFORMATION callback{ChooseThreads, &choice};
  const HANDLE file = CreateFileA(request.FileName.c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                  nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return TMinidumpOutcome::Failed;
  const auto write = reinterpret_cast<TWriteDump>(write_);
  const BOOL written = write(GetCurrentProcess(), GetCurrentProcessId(), file, kDumpKind,
                             withException ? &exception : nullptr, nullptr, &callback);
  if (written) MendListSizes(file);
  CloseHandle(file);
  if (written) return TMinidumpOutcome::Written;
  DeleteFileA(request.FileName.c_str());
  return TMinidumpOutcome::Failed;
}

std::string MinidumpOutcomeText(TMinidumpOutcome outcome) {
  switch (outcome) {
    case TMinidumpOutcome::Written:
      return {};
    case TMinidumpOutcome::NoWriter:
      return "[Minidump] dbghelp.dll or its MiniDumpWriteDump is missing: no minidump.";
    case TMinidumpOutcome::OnFaultingThread:
      return "[Minidump] handled on the faulting thread: no minidump.";
    case TMinidumpOutcome::Failed:
      break;
  }
  return "[Minidump] MiniDumpWriteDump failed: no minidump.";
}
