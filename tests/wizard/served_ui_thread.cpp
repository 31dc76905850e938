/*
 * Lets other threads hand calls to the thread that built this object, which runs them only while
 * the test calls ServeUntil. Run blocks its caller until the owner has run the call or Detach has
 * dropped it, while Post queues without waiting and records its final message. Both share one
 * mutex-guarded queue and one condition variable, and RunNext releases the lock while a call runs,
 * so that call may itself Run or Post.
 */
#include "served_ui_thread.h"

namespace wizard_test {

bool ServedUiThread::Run(std::function<void()> call) {
  // On the owning thread the call runs at once, because queuing it would wait for a ServeUntil
  // that this same thread would have to make.
  if (std::this_thread::get_id() == owner_) {
    call();
    return true;
  }
  std::unique_lock lock(mutex_);
  if (detached_) {
    return false;
  }
  auto done = std::make_shared<bool>(false);
  queue_.push_back({std::move(call), done});
  changed_.notify_all();
  // Wakes either when RunNext sets this call's flag or when Detach clears the queue, and in the
  // second case returns false.
  changed_.wait(lock, [&] { return *done || detached_; });
  return *done;
}

bool ServedUiThread::Post(FinalMessage message, std::function<void()> call) {
  const std::lock_guard lock(mutex_);
  if (detached_) {
    return false;
  }
  posted_.push_back(message);
  queue_.push_back({std::move(call), nullptr});
  changed_.notify_all();
  return true;
}

bool ServedUiThread::RunNext(std::unique_lock<std::mutex>& lock) {
  if (queue_.empty()) {
    return false;
  }
  Pending next = std::move(queue_.front());
  queue_.pop_front();
  lock.unlock();
  next.call();
  lock.lock();
  if (next.done) {
    *next.done = true;
    changed_.notify_all();
  }
  return true;
}

bool ServedUiThread::ServeUntil(const std::function<bool()>& done,
                                std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::unique_lock lock(mutex_);
  for (;;) {
    while (RunNext(lock)) {
    }
    lock.unlock();
    const bool holds = done();
    lock.lock();
    if (holds) {
      return true;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      return false;
    }
    // What done() waits for need not come through the queue: look again now and then.
    changed_.wait_for(lock, std::chrono::milliseconds(5), [this] { return !queue_.empty(); });
  }
}

void ServedUiThread::Detach() {
  const std::lock_guard lock(mutex_);
  detached_ = true;
  queue_.clear();
  changed_.notify_all();
}

std::vector<FinalMessage> ServedUiThread::Posted() const {
  const std::lock_guard lock(mutex_);
  return posted_;
}

}  // namespace wizard_test
