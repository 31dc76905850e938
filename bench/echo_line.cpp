// A serial line whose far end sends every byte back, for a latency benchmark of another
// program: prints the pseudo-terminal's device, then echoes until it is stopped (SIGTERM).
#include <poll.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>

#include "platform/pseudo_terminal.h"

namespace {

volatile std::sig_atomic_t stopped = 0;

void Stop(int /*signal*/) {
  stopped = 1;
}

}  // namespace

int main() {
  std::signal(SIGTERM, Stop);
  std::signal(SIGINT, Stop);
  platform::PseudoTerminal line;
  std::printf("%s\n", line.SlavePath().c_str());
  std::fflush(stdout);
  constexpr int kCheckMs = 10;
  while (stopped == 0) {
    pollfd entry{line.MasterFd(), POLLIN, 0};
    if (poll(&entry, 1, kCheckMs) <= 0) {
      continue;
    }
    if ((entry.revents & POLLIN) == 0) {
      usleep(kCheckMs * 1000);  // nobody has the line open yet
      continue;
    }
    unsigned char bytes[4096];
    const ssize_t count = read(line.MasterFd(), bytes, sizeof bytes);
    if (count > 0 && write(line.MasterFd(), bytes, static_cast<size_t>(count)) != count) {
      std::fprintf(stderr, "echo_line: a write fell short\n");
    }
  }
  return 0;
}
