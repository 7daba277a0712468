/*
 * Builds the engine's own stages around its delivery host and points the session at them.
 */
#include "exceptionlog/ExceptionLogEngine.h"

#include "exceptionlog/ExceptionLogStages.h"

TExceptionLogEngine::TExceptionLogEngine() {
  Session.OwnStages = MakeEngineStages(Delivery);
  Session.Stages = Session.OwnStages.get();
}

TExceptionLogEngine::~TExceptionLogEngine() = default;
