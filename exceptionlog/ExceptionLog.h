// The interception unit: activation of the engine in this module (the
// guarded step "ExceptionLog.Init") and its shutdown ("ExceptionLog.Done").
#pragma once

#include <optional>
#include <string>

#include "core/EngineContext.h"

struct TDovaroModuleInfo;

// Makes the engine of this module and, when the module carries engine data,
// activates it: the interception points (unless the main module's engine
// takes over), the threads list's main thread, the freeze watchdog when the
// options ask for it, and the last-chance filter. Never raises.
void ExceptionLogInit(TEngineContext& context) noexcept;
// The end of the module's initialisation: the initialisation phase is over.
void ExceptionLogInitialised() noexcept;
// Waits for a handling in progress, stops the watchdog, removes the
// interception points and frees the engine. Never raises.
void ExceptionLogDone() noexcept;
// A thread of the process ends: its engine state goes.
void ExceptionLogThreadEnds() noexcept;
// Makes the unit's state now (see PrepareEngineStatics).
void PrepareExceptionLogUnit() noexcept;

// The routines this unit lends the lower layers through the engine context
// (exceptionlog/EngineWiring.h). Each finds the module's engine itself; with
// none active it does nothing (or answers no).
//
// Told of a failure leaving an export, inside its catch block: hands it to
// the main module's engine when that one takes over.
void ObserveEngineExportFailure(const char* exportName);
// Whether the thread is one of the engine's own (never handled in).
bool IsEngineOwnThread(unsigned long threadId);
// Starts or stops the freeze watchdog.
void ControlEngineFreezeWatch(bool run);
// The password of a module's enciphered debug information, asked of the
// password-request events (attempt 0: the module, 1: this module's
// subscribers); none when they gave none.
std::optional<std::string> RequestEngineDebugPassword(const TDovaroModuleInfo& module, int attempt);
