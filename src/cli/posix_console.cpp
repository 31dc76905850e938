/*
 * Implements the console calls on POSIX: InstallInterruptHandling blocks SIGINT and SIGTERM and
 * hands them to a detached thread in WaitForSignals, which shares the flag interrupted with
 * Interrupted.
 */
#include "system_console.h"

#include <pthread.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <thread>

namespace cli {
namespace {

// The status a shell gives a program ended by SIGINT.
constexpr int kInterruptedStatus = 130;
constexpr size_t kDefaultWidth = 80;

std::atomic<bool> interrupted{false};

void WaitForSignals(sigset_t signals, const std::vector<std::shared_ptr<Link>>& lines) {
  for (;;) {
    int signal = 0;
    if (sigwait(&signals, &signal) != 0) {
      continue;
    }
    // exchange returns the former value, so the first signal cancels the job on every line and the
    // second ends the process at once with status 130.
    if (interrupted.exchange(true)) {
      _exit(kInterruptedStatus);
    }
    for (const std::shared_ptr<Link>& line : lines) {
      CancelJob(*line);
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

void InstallInterruptHandling(std::vector<std::shared_ptr<Link>> lines) {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  // Threads started after this inherit the mask, which leaves sigwait on the watching thread to
  // take the signals.
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  std::thread(WaitForSignals, signals, std::move(lines)).detach();
}

bool Interrupted() {
  return interrupted.load();
}

}  // namespace cli
