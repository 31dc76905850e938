#include "platform/win32_dcb.h"

namespace platform {
namespace {

constexpr char kXon = 0x11;
constexpr char kXoff = 0x13;

}  // namespace

DCB BuildLineDcb(const DCB& base, const LineSettings& settings) {
  DCB line = base;
  line.DCBlength = sizeof(DCB);
  line.BaudRate = settings.baudRate;
  line.fBinary = TRUE;
  // The parity codes are the system's own: NOPARITY, ODDPARITY, EVENPARITY, MARKPARITY,
  // SPACEPARITY.
  line.Parity = static_cast<BYTE>(settings.parity);
  line.fParity = settings.parity != NOPARITY ? TRUE : FALSE;
  line.ByteSize = 8;
  line.StopBits = settings.stopBits == 1 ? ONESTOPBIT : TWOSTOPBITS;
  line.fOutxCtsFlow = FALSE;
  line.fOutxDsrFlow = FALSE;
  line.fDsrSensitivity = FALSE;
  line.fOutX = FALSE;
  line.fInX = FALSE;
  line.fTXContinueOnXoff = TRUE;
  line.fDtrControl = DTR_CONTROL_DISABLE;
  line.fRtsControl = RTS_CONTROL_DISABLE;
  line.fErrorChar = FALSE;
  line.fNull = FALSE;
  line.fAbortOnError = FALSE;
  // Unused without XON/XOFF, but sent to the driver all the same; some refuse two equal ones,
  // which an adapter never configured before may report.
  line.XonChar = kXon;
  line.XoffChar = kXoff;
  return line;
}

}  // namespace platform
