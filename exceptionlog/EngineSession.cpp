#include "exceptionlog/EngineSession.h"

#include <windows.h>

#include <algorithm>

#include "exceptionlog/EngineGuard.h"
#include "exceptionlog/ExceptionLogFreeze.h"
#include "exceptionlog/ExceptionLogStages.h"
#include "exceptionlog/ExceptionLogThreadBlock.h"

TEngineSession::TEngineSession() = default;
TEngineSession::~TEngineSession() = default;

bool TEngineSession::IsExcludedThread(std::uint32_t threadId) {
  if (threadId != 0 && threadId == GuardThreadId()) return true;
  for (const std::atomic<std::uint32_t>& listed : ExcludedThreads) {
    if (threadId != 0 && listed.load() == threadId) return true;
  }
  return false;
}

void TEngineSession::ExcludeThread(std::uint32_t threadId, bool excluded) {
  if (threadId == 0 || (excluded && IsExcludedThread(threadId))) return;
  for (std::atomic<std::uint32_t>& listed : ExcludedThreads) {
    std::uint32_t expected = excluded ? 0 : threadId;
    if (listed.compare_exchange_strong(expected, excluded ? threadId : 0)) return;
  }
}

bool TEngineSession::HandlingAllowedHere() {
  if (!HandlingAllowed.load()) return false;
  if (const TThreadBlock* block = ExistingThreadBlock(); block && block->EngineThread) return false;
  return !IsExcludedThread(GetCurrentThreadId());
}
