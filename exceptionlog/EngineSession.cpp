#include "exceptionlog/EngineSession.h"

#include <windows.h>

#include <algorithm>

#include "attachments/EMinidump.h"
#include "exceptionlog/ExceptionLogFreeze.h"
#include "exceptionlog/ExceptionLogStages.h"
#include "exceptionlog/ExceptionLogThreadBlock.h"
#include "report/EReportFactsCache.h"

TEngineSession::TEngineSession() = default;
TEngineSession::~TEngineSession() = default;

bool TEngineSession::IsExcludedThread(std::uint32_t threadId) {
  if (ReportFacts && ReportFacts->IsOwnThread(threadId)) return true;
  std::lock_guard guard(ExcludedThreadsLock);
  return std::find(ExcludedThreads.begin(), ExcludedThreads.end(), threadId) !=
         ExcludedThreads.end();
}

std::vector<std::uint32_t> TEngineSession::ExcludedThreadsNow() {
  std::vector<std::uint32_t> threads;
  {
    std::lock_guard guard(ExcludedThreadsLock);
    threads = ExcludedThreads;
  }
  // The report facts cache's thread is the engine's own too.
  if (ReportFacts && ReportFacts->OwnThreadId() != 0) threads.push_back(ReportFacts->OwnThreadId());
  return threads;
}

void TEngineSession::ExcludeThread(std::uint32_t threadId, bool excluded) {
  std::lock_guard guard(ExcludedThreadsLock);
  const auto at = std::find(ExcludedThreads.begin(), ExcludedThreads.end(), threadId);
  if (excluded && at == ExcludedThreads.end()) ExcludedThreads.push_back(threadId);
  if (!excluded && at != ExcludedThreads.end()) ExcludedThreads.erase(at);
}

bool TEngineSession::HandlingAllowedHere() {
  if (!HandlingAllowed.load()) return false;
  if (const TThreadBlock* block = ExistingThreadBlock(); block && block->EngineThread) return false;
  return !IsExcludedThread(GetCurrentThreadId());
}
