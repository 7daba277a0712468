// Terminate and restart requests: a request is recorded while handling runs
// and carried out at the sequence's end (or by the background sender).
#pragma once

#include <cstdint>

struct TEngineSession;
struct THandledException;

// 1 terminate, 2 restart: the terminate action of the options in effect
// while an exception is handled, else of the current module's options.
void RequestTermination(TEngineSession& session, THandledException& exception, std::uint8_t action);
// Carries out a pending request: a restart starts the program again with its
// command line in the folder that was current when the engine started; then
// the process ends with exit code 1. Returns when none is pending.
void ApplyTerminateRequest(const TEngineSession& session, const THandledException& exception);
// The error-burst check after a report: when the last CrashBurstCount
// reports came within CrashBurstMinutes, the burst action is requested.
void CheckCrashBurst(TEngineSession& session, THandledException& exception);
