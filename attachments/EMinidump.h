// The minidump that travels beside a report when the user asked for one: the
// process's threads with their registers and stacks, a small window of code
// around each thread's instruction pointer, the module list with version and
// debug-id records, and the exception's record and context. Not the full
// memory, so the file stays small. Written by the system's debug help
// library, looked up by name when the writer is made: without it, or when
// it fails, there is no dump and nothing else changes.
//
// Write runs on the handling thread while the other threads are paused; it
// must never run on the faulting thread (its stack may be exhausted).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/runtime/SystemRecords.h"

// The process environment variable that turns the minidump on ("1").
inline constexpr char kMinidumpSwitchVariable[] = "ZUDERADOD_MINIDUMP";

// Whether the switch is on in this process's environment.
bool MinidumpSwitchedOn();

struct TMinidumpRequest {
  std::string FileName;
  std::uint32_t FaultingThreadId = 0;
  // The exception as the report has it; without either, the dump has no
  // exception stream.
  const TOsExceptionRecord* Record = nullptr;
  const TRegisterContext* Context = nullptr;
  // Threads left out of the dump (the engine's own); the writing thread is
  // always left out.
  std::function<bool(std::uint32_t threadId)> LeaveOut;
  // Modules left out of the dump by their base (those the report does not
  // list: the engine may load a system library while it builds the report).
  std::function<bool(std::uint64_t base)> LeaveOutModule;
};

// OnFaultingThread: refused, the faulting thread's stack may be exhausted.
enum class TMinidumpOutcome { Written, NoWriter, OnFaultingThread, Failed };

class TMinidumpWriter {
 public:
  // Looks up the debug help library and its writer. The library stays
  // loaded for the process's life: unloading it from the module's detach
  // would run its own detach under the loader lock.
  TMinidumpWriter();
  bool Available() const { return write_ != nullptr; }
  // A failure leaves no file behind; called on the faulting thread it writes
  // nothing.
  TMinidumpOutcome Write(const TMinidumpRequest& request) const;

 private:
  void* write_ = nullptr;  // MiniDumpWriteDump
};

// The debugger line that tells why a dump is missing ("" for Written).
std::string MinidumpOutcomeText(TMinidumpOutcome outcome);
