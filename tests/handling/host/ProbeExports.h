// The probe's exports as the host programs call them: the loaded probe, and
// its routines by name (a missing one ends the host with exit code 90).
#pragma once

#include <windows.h>

#include <string>

#include "tests/handling/probe/Journal.h"

inline HMODULE probe = nullptr;

template <class Function>
Function Probe(const char* name) {
  auto routine = reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(probe, name)));
  if (!routine) {
    JournalLine(std::string("host: no export ") + name);
    ExitProcess(90);
  }
  return routine;
}

inline void SetOption(const char* name, unsigned value) {
  Probe<void (*)(const char*, unsigned)>("ProbeSetOption")(name, value);
}
