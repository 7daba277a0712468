// The freeze watchdog: a thread of the engine that asks the process's main
// window every 50 ms whether it still answers, and reports the main thread
// (suspended meanwhile, its stack from its registers) as "The application
// seems to be frozen." once it has been silent for FreezeTimeoutSecs.
#pragma once

#include <memory>

#include "platform/runtime/Thread.h"

struct TEngineSession;
struct THandledException;
struct TLastException;

class TFreezeThread final : public TThread {
 public:
  TFreezeThread(TEngineSession& session, THandledException& exception, TLastException& last)
      : session_(session), exception_(exception), last_(last) {}

 protected:
  void Execute() override;

 private:
  void ReportFreeze();
  TEngineSession& session_;
  THandledException& exception_;
  TLastException& last_;
};

class TFreezeWatchdog {
 public:
  TFreezeWatchdog(TEngineSession& session, THandledException& exception, TLastException& last);
  ~TFreezeWatchdog();
  TFreezeWatchdog(const TFreezeWatchdog&) = delete;
  TFreezeWatchdog& operator=(const TFreezeWatchdog&) = delete;

 private:
  TFreezeThread thread_;
};

// Starts the watchdog when it does not run (`run`), or stops it. The
// watchdog is the session's; a freeze it reports is handled with the other
// parts.
void ControlFreezeWatch(TEngineSession& session, THandledException& exception, TLastException& last,
                        bool run);

// The frozen application's exception (the text ApplicationFrozen).
class EFrozenApplication;
