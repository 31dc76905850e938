#include "platform/termios_line.h"

#include <array>
#include <utility>

namespace platform {
namespace {

constexpr std::array<std::pair<uint32_t, speed_t>, 30> kStandardSpeeds{{
    {50, B50},           {75, B75},           {110, B110},         {134, B134},
    {150, B150},         {200, B200},         {300, B300},         {600, B600},
    {1200, B1200},       {1800, B1800},       {2400, B2400},       {4800, B4800},
    {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
    {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
    {3500000, B3500000}, {4000000, B4000000},
}};

tcflag_t ParityBits(uint32_t parity) {
  switch (parity) {
    case 1:
      return PARENB | PARODD;
    case 2:
      return PARENB;
    case 3:
      return PARENB | CMSPAR | PARODD;
    case 4:
      return PARENB | CMSPAR;
    default:
      return 0;
  }
}

// With parity on, INPCK checks every byte. Neither IGNPAR nor PARMRK is set, so a byte that
// arrives with a parity (or framing) error is read as one 0x00 byte in its place: the stream
// keeps its length, and the echo comparison or the CRC of the block it belongs to reports the
// damage where it happened. Dropping the byte (IGNPAR) would shift every later byte and turn
// the damage into a long time-out; marking it (PARMRK) would insert bytes into binary data.
tcflag_t InputFlags(uint32_t parity) {
  return ParityBits(parity) != 0 ? INPCK : 0;
}

tcflag_t ControlFlags(const LineSettings& settings) {
  // CLOCAL: no modem lines are wired to the box, so carrier never gates the line.
  // HUPCL: DTR and RTS stay low after the last close, as they are while the port is open.
  const tcflag_t stopBits = settings.stopBits == 1 ? 0 : CSTOPB;
  return CS8 | CREAD | CLOCAL | HUPCL | ParityBits(settings.parity) | stopBits;
}

}  // namespace

std::optional<speed_t> StandardSpeed(uint32_t baudRate) {
  for (const auto& [rate, constant] : kStandardSpeeds) {
    if (rate == baudRate) {
      return constant;
    }
  }
  return std::nullopt;
}

termios BuildLineTermios(const termios& base, const LineSettings& settings) {
  termios line = base;
  line.c_iflag = InputFlags(settings.parity);
  line.c_oflag = 0;
  line.c_lflag = 0;
  line.c_cflag = (base.c_cflag & kOutputSpeedBits) | ControlFlags(settings);
  line.c_cc[VMIN] = 0;
  line.c_cc[VTIME] = 0;
  if (const auto speed = StandardSpeed(settings.baudRate)) {
    cfsetispeed(&line, *speed);
    cfsetospeed(&line, *speed);
  }
  return line;
}

uint32_t ParityOf(const termios& line) {
  if ((line.c_iflag & INPCK) == 0) {
    return 0;
  }
  const bool odd = (line.c_cflag & PARODD) != 0;
  if ((line.c_cflag & CMSPAR) != 0) {
    return odd ? 3 : 4;
  }
  return odd ? 1 : 2;
}

bool LineTermiosApplied(const termios& wanted, const termios& actual, tcflag_t mayDiffer) {
  const tcflag_t compared = ~(kSpeedBits | mayDiffer);
  return wanted.c_iflag == actual.c_iflag && wanted.c_oflag == actual.c_oflag &&
         wanted.c_lflag == actual.c_lflag &&
         (wanted.c_cflag & compared) == (actual.c_cflag & compared) &&
         wanted.c_cc[VMIN] == actual.c_cc[VMIN] && wanted.c_cc[VTIME] == actual.c_cc[VTIME];
}

}  // namespace platform
