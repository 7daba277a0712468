// A thread that runs one slow system query at a time for the reporting
// thread, which waits for the answer only up to a bound: a query that does
// not return (a spooler or a print server that does not answer) costs the
// report its bound and the item its unknown value, not the whole report.
//
// A query that overran keeps the thread until it returns; meanwhile further
// queries get no answer at once. A query given before the thread runs waits
// for it within the same bound; when the system gave no thread, or the
// thread does not start within the bound (the loader lock held), the query
// runs on the calling thread without a bound, as it would without the
// worker. A query must own what it uses (captured by value): it may outlive
// the call that gave it, and the worker. The thread is not started through
// CreateThread, so it is not in the threads list; its owner tells handling
// that it is an engine thread.
//
// The thread is never woken to end: woken while the module is being
// unloaded it would run on in code that is gone. When the worker goes, an
// idle thread stays asleep until the process ends (one per engine session).
// Pure C++: no windows.h.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class TBoundedWorker {
 public:
  // `started` runs first on the thread (to note which thread it is).
  explicit TBoundedWorker(std::function<void()> started = nullptr);
  TBoundedWorker(const TBoundedWorker&) = delete;
  TBoundedWorker& operator=(const TBoundedWorker&) = delete;

  // The query's answer when it came within `bound`; none otherwise.
  std::optional<std::string> Run(std::function<std::string()> query,
                                 std::chrono::milliseconds bound);

  struct TState;

 private:
  static void Serve(const std::shared_ptr<TState>& state);
  std::shared_ptr<TState> state_;
};
