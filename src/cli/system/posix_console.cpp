#include "cli/system/system_console.h"

#include <pthread.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <functional>
#include <thread>

namespace cli {
namespace {

// The status a shell gives a program ended by SIGINT.
constexpr int kInterruptedStatus = 130;
constexpr size_t kDefaultWidth = 80;

// Wakes the watch when the program no longer wants it.
constexpr int kEndWatchSignal = SIGUSR1;

std::stop_source& Interrupts() {
  static std::stop_source interrupts;
  return interrupts;
}

void WatchSignals(sigset_t signals, const std::atomic<bool>& ending) {
  for (;;) {
    int signal = 0;
    if (sigwait(&signals, &signal) != 0) {
      continue;
    }
    if (signal == kEndWatchSignal) {
      // Anyone may send it; only the end of the program ends the watch.
      if (ending) {
        return;
      }
      continue;
    }
    if (!Interrupts().request_stop()) {
      _exit(kInterruptedStatus);  // the second time
    }
    constexpr char kNote[] = "\nstopping at the next check; press Ctrl-C again to quit at once\n";
    [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, kNote, sizeof(kNote) - 1);
  }
}

}  // namespace

void PrepareConsole() {}

bool StandardErrorIsTerminal() {
  return isatty(STDERR_FILENO) == 1;
}

bool StandardInputIsTerminal() {
  return isatty(STDIN_FILENO) == 1;
}

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
  return {argv, argv + argc};
}

size_t TerminalWidth() {
  winsize size{};
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) {
    return kDefaultWidth;
  }
  return size.ws_col;
}

struct InterruptHandling::Watch {
  sigset_t previousMask;
  std::atomic<bool> ending = false;
  std::thread thread;
};

InterruptHandling::InterruptHandling() : watch_(std::make_unique<Watch>()) {
  sigset_t signals;
  sigemptyset(&signals);
  for (const int signal : {SIGINT, SIGTERM, kEndWatchSignal}) {
    sigaddset(&signals, signal);
  }
  // Every thread started from now on inherits the mask, so only the watch takes these signals.
  pthread_sigmask(SIG_BLOCK, &signals, &watch_->previousMask);
  watch_->thread = std::thread(WatchSignals, signals, std::cref(watch_->ending));
}

InterruptHandling::~InterruptHandling() {
  watch_->ending = true;
  pthread_kill(watch_->thread.native_handle(), kEndWatchSignal);
  watch_->thread.join();
  // A program that goes on (a test calling the command line in-process) takes its signals again.
  pthread_sigmask(SIG_SETMASK, &watch_->previousMask, nullptr);
}

std::stop_token InterruptToken() {
  return Interrupts().get_token();
}

bool Interrupted() {
  return Interrupts().stop_requested();
}

}  // namespace cli
