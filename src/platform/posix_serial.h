#pragma once

#include "platform/serial_driver.h"

namespace platform {

// The termios driver for real serial devices and pseudo-terminals (one process-wide instance).
// "\\.\COMn" opens the device that ResolveDevicePath names: the "[COMn]:" line of setting.txt,
// else /dev/ttyS<n-1>. The open is exclusive (flock and TIOCEXCL); a busy device fails with
// EBUSY. A far end that hangs up (unplugged adapter, closed pseudo-terminal master) leaves the
// port open but dead: reads find nothing, writes fail, and poll pauses still last 1 ms.
SerialDriver& TermiosDriver();

}  // namespace platform
