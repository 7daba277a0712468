// What leak detection reads at its start: the leak flags of the module's
// ELDATA header (or of the main module's, when the header says so), and
// whether the module uses the shared C++ runtime DLL, whose heap and classes
// are not the module's own (there it stays off).
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

struct TLeakSettings {
  std::uint8_t Flags = 0;
  bool SharedRuntime = false;
};

TLeakSettings ReadLeakSettings(HMODULE module);

// "The "Memory Leaks Catches" is disabled in the "<file>" module, because
// compiled with RunTime-Packages."
std::string SharedRuntimeMessage(HMODULE module);
