// The delivery of a handled exception's report: the package, the mail step,
// the web step, the outcome and what a failure leaves behind (the report on
// the clipboard, the package kept beside the log), and the removal of the
// delivery's files. The handling sequence reaches it through the deliverer
// its module's entry lends the engine (TEngineContext::DeliverReport), with
// the job it copied (exceptionlog/DeliveryJob.h) and what the delivery may
// ask of the engine (exceptionlog/DeliveryHost.h).
//
// Runs on the handling thread, on the raising thread (a library handling
// inside its initialisation), or on the background sender; never raises:
// a failed step is a delivery warning and a false outcome.
#pragma once

#include "exceptionlog/DeliveryHost.h"
#include "exceptionlog/DeliveryJob.h"

// StartDelivery, the deliverer lent to the engine: with SendInBackground,
// when the exception is not handled in the thread that raised it, a
// TSendThread sends (and has the engine run the burst check, drop the kept
// call stack, carry out a terminate request) once the handling has released
// HandlingLock; otherwise the report is delivered at once.
void StartDelivery(TDeliveryJob job, IDeliveryHost& host);

// The delivery run on the calling thread.
void DeliverReport(TDeliveryJob& job, IDeliveryHost& host);
