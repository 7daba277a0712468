/*
 * Decides which threads the engine stays out of, and whether handling may run in the calling
 * thread. Excluded threads are those held in a 64-slot array of atomic ids, plus the guard's
 * watching thread and the report facts cache's own thread. The slots are claimed and freed with
 * compare-and-swap, with no lock and no allocation.
 */
#include "exceptionlog/EngineSession.h"

#include <windows.h>

#include <algorithm>

#include "attachments/EMinidump.h"
#include "exceptionlog/EngineGuard.h"
#include "exceptionlog/ExceptionLogFreeze.h"
#include "exceptionlog/ExceptionLogStages.h"
#include "exceptionlog/ExceptionLogThreadBlock.h"
#include "report/EReportFactsCache.h"

TEngineSession::TEngineSession() = default;
TEngineSession::~TEngineSession() = default;

bool TEngineSession::IsExcludedThread(std::uint32_t threadId) {
  // Id 0 marks a free slot, so it is never treated as excluded.
  if (threadId == 0) return false;
  if (threadId == GuardThreadId()) return true;
  if (ReportFacts && ReportFacts->IsOwnThread(threadId)) return true;
  for (const std::atomic<std::uint32_t>& listed : ExcludedThreads) {
    if (listed.load() == threadId) return true;
  }
  return false;
}

std::vector<std::uint32_t> TEngineSession::ExcludedThreadsNow() {
  std::vector<std::uint32_t> threads;
  for (const std::atomic<std::uint32_t>& listed : ExcludedThreads) {
    if (const std::uint32_t id = listed.load(); id != 0) threads.push_back(id);
  }
  // The guard's id stays 0 until its first watch has run, and it is left out until then.
  if (const std::uint32_t guard = GuardThreadId(); guard != 0) threads.push_back(guard);
  // The report facts cache's thread is the engine's own too.
  if (ReportFacts && ReportFacts->OwnThreadId() != 0) threads.push_back(ReportFacts->OwnThreadId());
  return threads;
}

void TEngineSession::ExcludeThread(std::uint32_t threadId, bool excluded) {
  // Excluding a thread that is already excluded returns early, so an id never fills two slots.
  if (threadId == 0 || (excluded && IsExcludedThread(threadId))) return;
  for (std::atomic<std::uint32_t>& listed : ExcludedThreads) {
    // Adding swaps the first free slot (0) for the id, and removing swaps the id's slot back to 0.
    // For example, excluding 1234 when slot 0 is free stores 1234 there. When all 64 slots are
    // taken, the id is not stored.
    std::uint32_t expected = excluded ? 0 : threadId;
    if (listed.compare_exchange_strong(expected, excluded ? threadId : 0)) return;
  }
}

bool TEngineSession::HandlingAllowedHere() {
  if (!HandlingAllowed.load()) return false;
  // A thread whose block marks it as an engine thread never handles, even if it is not in the
  // list.
  if (const TThreadBlock* block = ExistingThreadBlock(); block && block->EngineThread) return false;
  return !IsExcludedThread(GetCurrentThreadId());
}
