/*
 * Wraps one std::thread together with a shared future that is set when its procedure returns, so
 * that a caller can wait with a limit before joining.
 */
#include "workflow/worker_thread.h"

#include <utility>

// Detaching rather than joining keeps this destructor from blocking on a running worker, and
// avoids the termination that destroying a joinable std::thread causes.
WorkerThread::~WorkerThread() {
  if (thread_.joinable()) {
    thread_.detach();
  }
}

WorkerThread& WorkerThread::operator=(WorkerThread&& other) noexcept {
  // The replaced thread is detached for the same reason, since assigning over a joinable thread
  // terminates.
  if (thread_.joinable()) {
    thread_.detach();
  }
  thread_ = std::move(other.thread_);
  ended_ = std::move(other.ended_);
  return *this;
}

WorkerThread WorkerThread::Start(std::function<void()> procedure) {
  std::promise<void> ended;
  WorkerThread worker;
  worker.ended_ = ended.get_future().share();
  worker.thread_ =
      std::thread([procedure = std::move(procedure), ended = std::move(ended)]() mutable {
        procedure();
        ended.set_value();
      });
  return worker;
}

void WorkerThread::Join() {
  // Joining from the worker's own thread would deadlock, so that call returns without joining.
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) {
    thread_.join();
  }
}

bool WorkerThread::JoinWithin(std::chrono::milliseconds limit) {
  if (!thread_.joinable()) {
    return true;
  }
  // On timeout the thread is left running and joinable.
  if (ended_.wait_for(limit) != std::future_status::ready) {
    return false;
  }
  Join();
  return true;
}
