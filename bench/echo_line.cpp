// A serial line whose far end sends every byte back, for a latency benchmark of another
// program: prints the pseudo-terminal's device, then echoes until it is stopped.
#include <csignal>
#include <cstdio>

#include "support/windows_build.h"

int main() {
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTERM);
  sigaddset(&stop, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);
  const test_support::EchoingLine line;
  std::printf("%s\n", line.Device().c_str());
  std::fflush(stdout);
  int signal = 0;
  sigwait(&stop, &signal);
  return 0;
}
