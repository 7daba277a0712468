#include "report/EBoundedWorker.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

struct TBoundedWorker::TState {
  std::mutex Lock;
  std::condition_variable Changed;
  bool Started = false;  // the thread was made (it may not run yet)
  std::uint64_t Given = 0, Done = 0;
  std::function<std::string()> Query;
  std::string Answer;
};

TBoundedWorker::TBoundedWorker() : state_(std::make_shared<TState>()) {
  try {
    std::thread([state = state_] { Serve(state); }).detach();
    state_->Started = true;
  } catch (...) {
    // No thread: every query runs on the calling thread.
  }
}

std::optional<std::string> TBoundedWorker::Run(std::function<std::string()> query,
                                               std::chrono::milliseconds bound) {
  TState& s = *state_;
  std::unique_lock<std::mutex> hold(s.Lock);
  if (!s.Started) {
    hold.unlock();
    return query();
  }
  if (s.Given != s.Done) return std::nullopt;  // an earlier query has not returned yet
  s.Query = std::move(query);
  const std::uint64_t mine = ++s.Given;
  s.Changed.notify_all();
  if (!s.Changed.wait_for(hold, bound, [&] { return s.Done == mine; })) return std::nullopt;
  return std::move(s.Answer);
}

void TBoundedWorker::Serve(const std::shared_ptr<TState>& state) {
  TState& s = *state;
  std::unique_lock<std::mutex> hold(s.Lock);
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
