#pragma once

#include "platform/serial_driver.h"

namespace platform {

// The termios driver for real serial devices and pseudo-terminals (one process-wide instance).
SerialDriver& TermiosDriver();

}  // namespace platform
