// The start and end of the engine's units, in their order: options (ECore),
// hooks (EHook), interception (ExceptionLog); the debug information is read
// when a module is registered, through the loaders the context lends. A
// module that carries the engine calls them from its entry at process
// attach and detach; test programs call them from a fixture. Nothing starts
// by itself when a program merely links the units.
#pragma once

#include "core/EngineContext.h"

// Fills the routines of `context` that connect the layers
// (exceptionlog/EngineWiring.h), with `deliverReport` as the delivery of
// handled exceptions' reports (none by default), then starts every unit with
// it. `context` must outlive EndEngineUnits. Failures go to the unit-step
// reporter; never raises.
void StartEngineUnits(TEngineContext& context, TReportDeliverer deliverReport = nullptr) noexcept;

// Ends every unit, the last started first. Never raises.
void EndEngineUnits() noexcept;

// Makes the engine's process-wide state (the module, thread and process
// lists, the units' state, the event handlers) before any other static
// object of the module, so that it is destroyed after all of them: the leak
// report at the module's very end starts the engine again on it. Called by
// leak detection's start, before tracking begins. Never raises.
void PrepareEngineStatics() noexcept;

// A thread of the process ends (the module's thread-detach notification).
void EngineThreadEnds() noexcept;
