#include "wizard/ui_thread.h"

#include <chrono>

namespace {

// How often a waiting job looks whether the window has gone.
constexpr std::chrono::milliseconds kDetachCheckInterval{10};

}  // namespace

bool AwaitCall(std::future<void>& done, const std::atomic<bool>& detached) {
  while (done.wait_for(kDetachCheckInterval) != std::future_status::ready) {
    if (detached.load()) {
      return false;
    }
  }
  try {
    done.get();
    return true;
  } catch (const std::future_error&) {
    return false;  // dropped with the window, never run
  }
}
