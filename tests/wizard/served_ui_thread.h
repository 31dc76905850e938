#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "wizard/ui_thread.h"

namespace wizard_test {

// A user-interface thread the test serves itself: the thread that makes it. A job's calls wait
// in a queue until the test runs them, so the test sees every state between two events, as a
// window would show it.
class ServedUiThread final : public UiThread {
 public:
  bool Run(std::function<void()> call) override;
  bool Post(FinalMessage message, std::function<void()> call) override;
  // Runs what the jobs queued until done() holds or the limit has passed; whether it holds.
  bool ServeUntil(const std::function<bool()>& done,
                  std::chrono::milliseconds limit = std::chrono::seconds(20));
  // The window has gone: what is queued is dropped and no call runs any more.
  void Detach() override;

  // The final messages posted so far, in order.
  std::vector<FinalMessage> Posted() const;

 private:
  struct Pending {
    std::function<void()> call;
    std::shared_ptr<bool> done;  // null for a posted message
  };
  bool RunNext(std::unique_lock<std::mutex>& lock);

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Pending> queue_;
  std::vector<FinalMessage> posted_;
  bool detached_ = false;
  const std::thread::id owner_ = std::this_thread::get_id();
};

}  // namespace wizard_test
