// A bounded wait for a state another thread or process brings about.
#pragma once

#include <windows.h>

#include <functional>

// Waits (bounded) until `condition` holds.
inline bool WaitFor(const std::function<bool()>& condition, DWORD milliseconds = 30000) {
  const DWORD start = GetTickCount();
  while (!condition()) {
    if (GetTickCount() - start >= milliseconds) return false;
    Sleep(20);
  }
  return true;
}
