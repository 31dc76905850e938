#pragma once

#include <cstdint>

// The classic termios interface knows only a fixed list of rates. termios2 with BOTHER takes
// any rate; it lives in its own translation unit because the kernel's <asm/termbits.h> and the
// C library's <termios.h> cannot be included together.

namespace platform {

struct StoredSpeeds {
  uint32_t input = 0;
  uint32_t output = 0;
};

// Sets both directions of the line to baudRate and keeps every other setting. This must be the
// last termios call of an open: a later classic call would put the old speed back.
// 0, or the errno of the failed call.
int SetArbitrarySpeed(int fd, uint32_t baudRate);

// The rates the device holds for both directions. 0, or the errno of the failed call.
int ReadStoredSpeeds(int fd, StoredSpeeds& speeds);

}  // namespace platform
