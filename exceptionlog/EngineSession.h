// What lives while the engine is active in this module: its activation and
// how it shares work with the main module, the interception points it set,
// the handling lock and the channel to a raising thread that waits, the
// stages, the engine's own threads, and what handling keeps from one
// exception to the next (the class names of recent raises, the count of
// handled exceptions, the crash times, the user's e-mail address, a
// terminate request, the system facts the reports keep). Made by "ExceptionLog.Init", gone at
// "ExceptionLog.Done".
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "exceptionlog/ExceptionLogClasses.h"
#include "exceptionlog/HandlingLock.h"
#include "options/ECoreOptions.h"

class TFreezeWatchdog;
class TMinidumpWriter;
class IHandlingStages;
class TReportFactsCache;
struct TProcessRequest;
struct TExceptNotifyParams;

struct TEngineSession {
  TEngineSession();
  ~TEngineSession();
  TEngineSession(const TEngineSession&) = delete;
  TEngineSession& operator=(const TEngineSession&) = delete;

  // --- activation ---
  bool EngineActive = false;
  bool MainTakesOver = false;
  bool OwnInterception = true;
  TModuleHandle Module = nullptr;      // this module
  TModuleHandle MainModule = nullptr;  // the process's main module (an executable with engine data)
  std::string StartFolder;             // the current folder at activation, for restarts
  std::atomic<bool> InitialisationPhase{false};
  std::atomic<bool> FinalisationPhase{false};
  std::atomic<bool> HandlingAllowed{true};
  // Threads never handled in (0: a free place); read by the first look at
  // an exception, so kept without a lock or an allocation.
  std::array<std::atomic<std::uint32_t>, 64> ExcludedThreads{};

  // --- handling ---
  THandlingLock HandlingLock;
  std::unique_ptr<IHandlingStages> OwnStages;  // the stages that are built
  IHandlingStages* Stages = nullptr;  // the stages the sequence uses: OwnStages unless replaced
  std::uint32_t HandledCount = 0;
  std::string UserEmail;           // the e-mail address the user last typed in a dialog
  std::vector<double> CrashTimes;  // local date-times of the recent reports
  std::atomic<bool> TerminateRequest{false};
  std::atomic<bool> EngineWindowUp{false};  // a dialog or progress window is shown
  TClassAncestryCache ClassNames;           // the classes of recent raises
  // The minidump's writer, made at activation when the user switched the
  // dump on (null: no dump).
  std::unique_ptr<TMinidumpWriter> Minidump;
  // The system facts the reports keep from one fault to the next, made at
  // activation (none before); a test or benchmark may replace it by one
  // switched off.
  std::unique_ptr<TReportFactsCache> ReportFacts;

  // --- the handling under way in a handling thread, for the module's end ---
  void* HandlingThread = nullptr;  // its handle
  const TProcessRequest* HandlingRequest = nullptr;
  TExceptNotifyParams* HandlingParams = nullptr;

  // --- the callback slot: event callbacks run in the raising thread ---
  std::atomic<const std::function<void()>*> CallbackSlot{nullptr};

  // --- threads and interception points ---
  std::unique_ptr<TFreezeWatchdog> Freeze;
  void* PreviousUnhandledFilter = nullptr;
  void* VectoredHandler = nullptr;
  std::uint32_t MainThreadId = 0;

  // Excluded: listed, the thread that watches handling, or the report facts
  // cache's thread. No lock, no allocation.
  bool IsExcludedThread(std::uint32_t threadId);
  std::vector<std::uint32_t> ExcludedThreadsNow();
  void ExcludeThread(std::uint32_t threadId, bool excluded);
  // Handling is allowed in the calling thread: on, and the thread not excluded.
  bool HandlingAllowedHere();
};
