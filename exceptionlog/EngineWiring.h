// The routines the engine's layers lend each other through the engine
// context, filled in one place. Each is lent by a higher layer to a lower one
// that cannot name it:
//
//   routine                  lent by        called by
//   IndexDebugInformation,   debuginfo      core: module registration
//   LoadOtherDebugSource,
//   LoadExportedFunctions
//   LoadModuleFacts          snapshot       core: module registration
//   RequestDebugPassword     exceptionlog   core: a module's debug password check
//   ControlFreezeWatch       exceptionlog   core: the current module's options
//   IsEngineThread           exceptionlog   hook (freezing threads), snapshot
//                                           (holding a thread), the sequence
//   ObserveExportFailure     exceptionlog   the exports' boundary (RunExport)
//   DeliverReport            delivery/run   exceptionlog: the delivery stage
//                            (its StartDelivery, given by the module's entry)
//
// ReportUnitStepFailure is no routine of the engine's: a test sets it to
// hear of failed unit steps.
#pragma once

#include "core/EngineContext.h"

// Fills every routine above into `context`; `deliverReport` is the module's
// delivery (null: the delivery stage does nothing).
void WireEngineContext(TEngineContext& context, TReportDeliverer deliverReport);
