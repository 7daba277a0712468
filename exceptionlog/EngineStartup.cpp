#include "exceptionlog/EngineStartup.h"

#include "core/ECore.h"
#include "exceptionlog/EngineWiring.h"
#include "exceptionlog/ExceptionLog.h"
#include "hook/EHook.h"

void StartEngineUnits(TEngineContext& context, TReportDeliverer deliverReport) noexcept {
  WireEngineContext(context, deliverReport);
  ECoreInit(context);
  EHookInit();
  ExceptionLogInit(context);
  ExceptionLogInitialised();
}

void EndEngineUnits() noexcept {
  ExceptionLogDone();
  EHookDone();
  ECoreDone();
}

void EngineThreadEnds() noexcept {
  ExceptionLogThreadEnds();
}
