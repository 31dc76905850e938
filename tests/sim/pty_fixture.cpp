/*
 * Drives the host end of a pseudo-terminal with POSIX calls: a raw, non-blocking descriptor,
 * writes that wait for room, and reads bounded by a deadline.
 */
#include "pty_fixture.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>

namespace sim_test {

int OpenRawPort(const std::string& path) {
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    return -1;
  }
  termios settings{};
  tcgetattr(fd, &settings);
  cfmakeraw(&settings);
  // Clearing IXOFF and IXANY keeps the tty layer from sending stop and start characters itself or
  // restarting output on any byte.
  settings.c_iflag &= ~static_cast<tcflag_t>(IXOFF | IXANY);
  // With both zero, read returns at once with whatever is there, even nothing.
  settings.c_cc[VMIN] = 0;
  settings.c_cc[VTIME] = 0;
  // The flush drops bytes left over from an earlier session on the port.
  if (tcsetattr(fd, TCSANOW, &settings) != 0 || tcflush(fd, TCIOFLUSH) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

bool WriteAll(int fd, std::span<const uint8_t> bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t written = write(fd, bytes.data() + done, bytes.size() - done);
    if (written > 0) {
      done += static_cast<size_t>(written);
      continue;
    }
    // A write of 0 bytes or a failure lands here; poll waits up to one second for room, and timing
    // out or failing gives false.
    pollfd out{fd, POLLOUT, 0};
    if (poll(&out, 1, 1000) <= 0) {
      return false;
    }
  }
  return true;
}

std::vector<uint8_t> ReadBytes(int fd, size_t count, int timeoutMs) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  std::vector<uint8_t> bytes;
  uint8_t buffer[4096];
  while (bytes.size() < count && Clock::now() < deadline) {
    const ssize_t got = read(fd, buffer, std::min(sizeof buffer, count - bytes.size()));
    if (got > 0) {
      bytes.insert(bytes.end(), buffer, buffer + got);
      continue;
    }
    pollfd in{fd, POLLIN, 0};
    // Waits at most 10 ms before the next try, so the total may pass timeoutMs by about that much.
    poll(&in, 1, 10);
  }
  return bytes;
}

}  // namespace sim_test
