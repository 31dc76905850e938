#pragma once

#include <termios.h>

#include <cstdint>
#include <optional>

#include "platform/serial_driver.h"

namespace platform {

// The c_cflag bits that hold the line speed. The speed is applied and checked apart from the
// other settings, since rates such as 14400 need termios2. With the input-speed bits (CIBAUD)
// clear, the input runs at the output speed.
inline constexpr tcflag_t kOutputSpeedBits = CBAUD | CBAUDEX;
inline constexpr tcflag_t kSpeedBits = kOutputSpeedBits | CIBAUD;

// A pseudo-terminal has no wire: whatever it is asked, it keeps parity generation off.
inline constexpr tcflag_t kPseudoTerminalDroppedBits = PARENB;

// The Bxxx constant for a rate the classic termios interface knows; nothing for any other rate
// (14400, 56000, ...), which must be set through termios2.
std::optional<speed_t> StandardSpeed(uint32_t baudRate);

// `base` turned into the line the serial layer wants: raw 8-bit bytes in both directions, the
// parity and stop bits of `settings`, no flow control of any kind, and reads that return at
// once with what is there. Every mode flag is decided here, none is inherited from `base`.
// A standard rate is set for both directions; for any other rate the output speed bits of
// `base` stay, and the input always follows the output.
termios BuildLineTermios(const termios& base, const LineSettings& settings);

// The parity code of a line BuildLineTermios made, as a device holds it. Parity is on when
// INPCK is, since a pseudo-terminal drops PARENB; PARODD and CMSPAR, which it keeps, tell
// which parity.
uint32_t ParityOf(const termios& line);

// Whether the device holds what was asked: the same mode flags, VMIN and VTIME, leaving out
// the speed bits and the c_cflag bits in `mayDiffer`.
bool LineTermiosApplied(const termios& wanted, const termios& actual, tcflag_t mayDiffer);

}  // namespace platform
