// Ctrl-C on Linux: the first asks the run to stop, a stray SIGUSR1 changes nothing, and the
// program's signals are its own again once the handling ends. Each case runs in a child of its
// own, since a run once stopped stays stopped.
#include <pthread.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>

#include "cli/system/system_console.h"

namespace {

constexpr auto kPatience = std::chrono::seconds(10);

bool Blocked(int signal) {
  sigset_t mask;
  pthread_sigmask(SIG_BLOCK, nullptr, &mask);
  return sigismember(&mask, signal) == 1;
}

// Exits 0 when the first Ctrl-C stopped the run; any other status says what went wrong.
[[noreturn]] void InterruptOnce() {
  {
    const cli::InterruptHandling handling;
    // Someone else's signal, taken before the Ctrl-C: neither a stop nor the watch's end.
    kill(getpid(), SIGUSR1);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    kill(getpid(), SIGINT);
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (!cli::Interrupted() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!cli::Interrupted() || !cli::InterruptToken().stop_requested()) {
      std::_Exit(2);
    }
  }
  std::_Exit(Blocked(SIGINT) || Blocked(SIGTERM) || Blocked(SIGUSR1) ? 3 : 0);
}

TEST(InterruptHandlingDeathTest, TheFirstCtrlCStopsTheRunAndTheEndGivesTheSignalsBack) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(InterruptOnce(), testing::ExitedWithCode(0), "");
}

// The second Ctrl-C does not wait for the jobs.
TEST(InterruptHandlingDeathTest, TheSecondCtrlCEndsTheProgramAtOnce) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        const cli::InterruptHandling handling;
        kill(getpid(), SIGINT);
        while (!cli::Interrupted()) {
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        kill(getpid(), SIGINT);
        std::this_thread::sleep_for(kPatience);
        std::_Exit(0);
      },
      testing::ExitedWithCode(130), "press Ctrl-C again to quit at once");
}

}  // namespace
