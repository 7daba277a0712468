// The interception unit's state in this module, in three parts by lifetime:
// what lives while the engine is active (the session), the exception being
// handled, and what is remembered from the last exceptions; beside them the
// engine's side of its deliveries. One object per module that carries the
// engine, made by "ExceptionLog.Init" and destroyed by "ExceptionLog.Done".
//
// Code below an entry point is handed the parts it uses. Only entry points
// that cannot be handed them reach this object through InterceptionEngine():
// the vectored handler, the last-chance filter, the raise and catch stubs,
// the thread hooks, the cross-module exports and the routines lent through
// the engine context.
#pragma once

#include "exceptionlog/EngineDeliveryHost.h"
#include "exceptionlog/EngineSession.h"
#include "exceptionlog/HandledException.h"
#include "exceptionlog/LastException.h"

struct TExceptionLogEngine {
  // The built stages, whose delivery asks `Delivery`.
  TExceptionLogEngine();
  ~TExceptionLogEngine();
  TExceptionLogEngine(const TExceptionLogEngine&) = delete;
  TExceptionLogEngine& operator=(const TExceptionLogEngine&) = delete;

  TEngineSession Session;
  THandledException Exception;
  TLastException Last;
  TEngineDeliveryHost Delivery{Session, Exception};
};

// The engine of this module; null outside "ExceptionLog.Init" .. "Done".
TExceptionLogEngine* InterceptionEngine() noexcept;
