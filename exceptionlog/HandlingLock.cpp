/*
 * Wraps a system critical section that lives in the class's 24-byte buffer. The constructor
 * initialises it, the destructor deletes it, and lock, try_lock and unlock map onto enter,
 * try-enter and leave.
 */
#include "exceptionlog/HandlingLock.h"

#include <windows.h>

// The build stops if the critical section outgrows that buffer.
static_assert(sizeof(CRITICAL_SECTION) <= 24);

THandlingLock::THandlingLock() {
  InitializeCriticalSection(reinterpret_cast<CRITICAL_SECTION*>(section_));
}

THandlingLock::~THandlingLock() {
  DeleteCriticalSection(reinterpret_cast<CRITICAL_SECTION*>(section_));
}

void THandlingLock::lock() {
  EnterCriticalSection(reinterpret_cast<CRITICAL_SECTION*>(section_));
}

bool THandlingLock::try_lock() {
  return TryEnterCriticalSection(reinterpret_cast<CRITICAL_SECTION*>(section_)) != 0;
}

void THandlingLock::unlock() {
  LeaveCriticalSection(reinterpret_cast<CRITICAL_SECTION*>(section_));
}
