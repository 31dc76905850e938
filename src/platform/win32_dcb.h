#pragma once

#include <windows.h>

#include "platform/serial_driver.h"

namespace platform {

// base turned into the line the serial layer wants: 8 data bits, the parity and stop bits of
// settings, binary mode, no flow control of any kind (no CTS, DSR, XON/XOFF), DTR and RTS held
// low, no abort on error, no error or null character replacement, the usual XON and XOFF
// characters. A byte that arrives with a parity error is passed on as it came. Every other
// field keeps base's value.
DCB BuildLineDcb(const DCB& base, const LineSettings& settings);

}  // namespace platform
