/*
 * Starts the engine's units in a fixed order: wiring the context, then ECore, EHook and
 * ExceptionLog, and finally marking initialisation as over. It ends them in the reverse order.
 * With leak tracking on, the lists and handlers the engine still holds are released after the end,
 * so that the blocks left over are the program's. It can also create the engine's function-local
 * statics ahead of time by touching each one.
 */
#include "exceptionlog/EngineStartup.h"

#include "core/ECore.h"
#include "core/ECoreModules.h"
#include "core/ECoreSharedArea.h"
#include "exceptionlog/EngineWiring.h"
#include "exceptionlog/ExceptionLog.h"
#include "exceptionlog/ExceptionLogEvents.h"
#include "exceptionlog/ExceptionLogLeaks.h"
#include "exceptionlog/ExceptionLogWeb.h"
#include "exceptionlog/ExceptionLogThreads.h"
#include "hook/EHook.h"
#include "leaks/TrackingAllocator.h"
#include "snapshot/ESnapshotProcesses.h"
#include "snapshot/ESnapshotThreads.h"

namespace {

void FreeEngineState() noexcept {
  // The function is noexcept, so a throw while clearing is swallowed and the remaining state is
  // left as it is.
  try {
    ModulesList().Clear();
    ThreadsList().Clear();
    ProcessesList().Clear();
    EventVariables() = TEventHandlers();
    // Swapping with an empty vector releases the storage itself, which clear alone would keep.
    std::vector<TEventHandlers>().swap(HandlerRegistry());
  } catch (...) {
  }
}

}  // namespace

void StartEngineUnits(TEngineContext& context, TReportDeliverer deliverReport) noexcept {
  WireEngineContext(context, deliverReport);
  ECoreInit(context);
  EHookInit();
  ExceptionLogInit(context);
  // Runs after ExceptionLogInit and ends the initialisation phase that StartUp began.
  ExceptionLogInitialised();
}

void EndEngineUnits() noexcept {
  ExceptionLogDone();
  EHookDone();
  ECoreDone();
  // With leak detection, what the engine still holds goes now: the blocks
  // left at the module's end are the program's.
  if (LeakTrackingOn()) FreeEngineState();
}

void EngineThreadEnds() noexcept {
  ExceptionLogThreadEnds();
}

void PrepareEngineStatics() noexcept {
  // Each call creates its function-local static. A throw stops the sequence, and the later statics
  // are then made at first use.
  try {
    ModulesList();
    PrepareSharedOptionsAreas();
    PrepareHookUnit();
    ThreadsList();
    ProcessesList();
    EventVariables();
    HandlerRegistry();
    PrepareThreadHookTable();
    PrepareExceptionLogUnit();
    PrepareLeakReportStage();
    PrepareWebProgramState();
  } catch (...) {
    // Made at their first use instead.
  }
}
