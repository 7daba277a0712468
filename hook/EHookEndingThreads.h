// The threads of the process that have begun to end. Past the module's
// thread-detach step a thread runs only the system's exit code, which may
// hold off its suspension for good: the system's thread exit blocks the
// signal that suspends a thread and can wait there for another exiting
// thread, which in turn may wait for a lock a suspended thread holds. A
// freeze still suspends such a thread but never waits for the suspension to
// take effect, nor reads its context.
//
// Kept by a thread callback of the module (attach and detach of every
// thread), without a lock and without allocating: a fixed set of ids, where
// an id is dropped again when a new thread with the same id attaches.
#pragma once

#include <cstdint>

bool ThreadIsEnding(std::uint32_t threadId) noexcept;
