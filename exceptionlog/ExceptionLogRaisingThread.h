// Event callbacks run in the thread that raised the exception being handled,
// which waits meanwhile and serves the session's callback slot.
#pragma once

#include <functional>

struct TEngineSession;
struct THandledException;

// Runs `callback` in the thread that raised the exception being handled:
// directly when that is the calling thread or nothing is being handled,
// else through the callback slot that the waiting raising thread serves.
// Exceptions of the callback are swallowed.
void RunInRaisingThread(TEngineSession& session, const THandledException& exception,
                        const std::function<void()>& callback);
