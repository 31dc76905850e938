#include "system_console.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <thread>

namespace cli {
namespace {

// The status a shell gives a program ended by SIGINT.
constexpr int kInterruptedStatus = 130;

std::atomic<bool> interrupted{false};

void WaitForSignals(sigset_t signals, const std::shared_ptr<Link>& line) {
  for (;;) {
    int signal = 0;
    if (sigwait(&signals, &signal) != 0) {
      continue;
    }
    if (interrupted.exchange(true)) {
      _exit(kInterruptedStatus);
    }
    CancelJob(*line);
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

void InstallInterruptHandling(std::shared_ptr<Link> line) {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  std::thread(WaitForSignals, signals, std::move(line)).detach();
}

bool Interrupted() {
  return interrupted.load();
}

}  // namespace cli
