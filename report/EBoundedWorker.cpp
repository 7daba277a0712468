#include "report/EBoundedWorker.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

struct TBoundedWorker::TState {
  std::mutex Lock;
  std::condition_variable Changed;
  bool Started = false;  // the thread was made (it may not run yet)
  bool Running = false;  // the thread waits for queries or runs one
  std::uint64_t Given = 0, Done = 0;
  std::function<std::string()> Query;
  std::string Answer;
};

TBoundedWorker::TBoundedWorker(std::function<void()> started) : state_(std::make_shared<TState>()) {
  try {
    std::thread([state = state_, started = std::move(started)] {
      if (started) started();
      Serve(state);
    }).detach();
    state_->Started = true;
  } catch (...) {
    // No thread: every query runs on the calling thread.
  }
}

std::optional<std::string> TBoundedWorker::Run(std::function<std::string()> query,
                                               std::chrono::milliseconds bound) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  TState& s = *state_;
  std::unique_lock<std::mutex> hold(s.Lock);
  // A thread that cannot start within the bound (it was made in a module's
  // entry, under the loader lock) leaves the query to the calling thread.
  if (!s.Started || !s.Changed.wait_until(hold, deadline, [&] { return s.Running; })) {
    hold.unlock();
    return query();
  }
  if (s.Given != s.Done) return std::nullopt;  // an earlier query has not returned yet
  s.Query = std::move(query);
  const std::uint64_t mine = ++s.Given;
  s.Changed.notify_all();
  if (!s.Changed.wait_until(hold, deadline, [&] { return s.Done == mine; })) return std::nullopt;
  return std::move(s.Answer);
}

void TBoundedWorker::Serve(const std::shared_ptr<TState>& state) {
  TState& s = *state;
  std::unique_lock<std::mutex> hold(s.Lock);
  s.Running = true;
  s.Changed.notify_all();
  while (true) {
    s.Changed.wait(hold, [&] { return s.Given != s.Done; });
    std::function<std::string()> query = std::move(s.Query);
    hold.unlock();
    std::string answer;
    try {
      answer = query();
    } catch (...) {
      // The item is given up, not the thread.
    }
    query = nullptr;  // what the query holds is released here, not under the lock
    hold.lock();
    s.Answer = std::move(answer);
    s.Done = s.Given;
    s.Changed.notify_all();
  }
}
