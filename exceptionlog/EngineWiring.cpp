/*
 * Assigns each routine the engine context lends between layers: debug information and export
 * loading, module facts, the debug password request, freeze-watch control, the engine-thread test
 * and the export-failure observer. The delivery is whatever the caller passes, which may be null.
 */
#include "exceptionlog/EngineWiring.h"

#include "debuginfo/EDebug.h"
#include "exceptionlog/ExceptionLog.h"
#include "snapshot/ESnapshotModuleFacts.h"

void WireEngineContext(TEngineContext& context, TReportDeliverer deliverReport) {
  context.IndexDebugInformation = IndexDebugInformation;
  context.LoadOtherDebugSource = LoadOtherDebugSource;
  context.LoadExportedFunctions = LoadExportedFunctions;
  context.LoadModuleFacts = LoadModuleFacts;
  context.RequestDebugPassword = RequestEngineDebugPassword;
  context.ControlFreezeWatch = ControlEngineFreezeWatch;
  context.IsEngineThread = IsEngineOwnThread;
  context.ObserveExportFailure = ObserveEngineExportFailure;
  context.DeliverReport = deliverReport;
}
