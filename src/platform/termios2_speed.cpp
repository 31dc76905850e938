/*
 * Sets and reads a line's speed through termios2, which takes any rate as a plain number; each
 * call reads the current termios2 first and returns 0 or the failed ioctl's errno.
 */
#include "platform/termios2_speed.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

#include <cerrno>

namespace platform {

int SetArbitrarySpeed(int fd, uint32_t baudRate) {
  termios2 line{};
  if (ioctl(fd, TCGETS2, &line) != 0) {
    return errno;
  }
  // CIBAUD clear: the input follows the output speed.
  line.c_cflag &= ~(CBAUD | CIBAUD);
  // BOTHER makes the kernel take c_ispeed and c_ospeed as literal rates.
  line.c_cflag |= BOTHER;
  line.c_ispeed = baudRate;
  line.c_ospeed = baudRate;
  return ioctl(fd, TCSETS2, &line) == 0 ? 0 : errno;
}

int ReadStoredSpeeds(int fd, StoredSpeeds& speeds) {
  termios2 line{};
  if (ioctl(fd, TCGETS2, &line) != 0) {
    return errno;
  }
  speeds = {line.c_ispeed, line.c_ospeed};
  return 0;
}

}  // namespace platform
