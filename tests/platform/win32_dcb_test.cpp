// The line settings as a Windows DCB: every parity with one and two stop bits, from a base whose
// every flag is set the wrong way (and whose XON and XOFF characters are equal, which some
// drivers refuse), so that nothing is left to what the port held before.
#include "platform/win32_dcb.h"

#include <gtest/gtest.h>

namespace {

// One row per parity and stop-bit setting: the two numbers given to BuildLineDcb, then the Parity,
// fParity and StopBits the resulting DCB must hold.
struct DcbCase {
  uint32_t parity;
  uint32_t stopBits;
  BYTE expectedParity;
  // Whether parity checking (fParity) must be on; only the rows with parity code 0 expect it off.
  BOOL expectedCheck;
  BYTE expectedStopBits;
};

// gtest calls this overload to print a failing row, so the row is shown by its two inputs rather
// than as raw bytes.
void PrintTo(const DcbCase& row, std::ostream* out) {
  *out << "parity " << row.parity << ", stop bits " << row.stopBits;
}

// Each field the builder must set starts here at a value other than the one it must end with, so a
// field the builder leaves alone fails an expectation instead of passing by chance.
DCB EverythingOn() {
  DCB dcb{};
  // A length other than sizeof(DCB), so the builder must write the length itself.
  dcb.DCBlength = 7;
  dcb.BaudRate = 300;
  dcb.fBinary = FALSE;
  dcb.fParity = TRUE;
  dcb.fOutxCtsFlow = TRUE;
  dcb.fOutxDsrFlow = TRUE;
  dcb.fDtrControl = DTR_CONTROL_HANDSHAKE;
  dcb.fDsrSensitivity = TRUE;
  dcb.fTXContinueOnXoff = FALSE;
  dcb.fOutX = TRUE;
  dcb.fInX = TRUE;
  dcb.fErrorChar = TRUE;
  dcb.fNull = TRUE;
  dcb.fRtsControl = RTS_CONTROL_HANDSHAKE;
  dcb.fAbortOnError = TRUE;
  // XonLim, XoffLim and EofChar are the fields the builder must carry over from the base
  // unchanged.
  dcb.XonLim = 123;
  dcb.XoffLim = 45;
  dcb.ByteSize = 7;
  dcb.Parity = SPACEPARITY;
  dcb.StopBits = ONE5STOPBITS;
  dcb.XonChar = 0;
  dcb.XoffChar = 0;
  dcb.EofChar = 0x1A;
  return dcb;
}

class BuildLineDcbTest : public testing::TestWithParam<DcbCase> {};

TEST_P(BuildLineDcbTest, SetsEveryModeAndKeepsTheRest) {
  const DcbCase& c = GetParam();
  // The settings are baud rate, parity code and stop bits; every row asks for 57600 baud, so only
  // parity and stop bits vary.
  const DCB dcb = platform::BuildLineDcb(EverythingOn(), {57600, c.parity, c.stopBits});
  EXPECT_EQ(dcb.Parity, c.expectedParity);
  EXPECT_EQ(dcb.fParity, static_cast<DWORD>(c.expectedCheck));
  EXPECT_EQ(dcb.StopBits, c.expectedStopBits);

  // Overwritten whatever the base held: the length, the speed, eight data bits, binary mode, and
  // each flow control, handshake and error-handling flag off.
  EXPECT_EQ(dcb.DCBlength, sizeof(DCB));
  EXPECT_EQ(dcb.BaudRate, 57600u);
  EXPECT_EQ(dcb.ByteSize, 8);
  EXPECT_EQ(dcb.fBinary, 1u);
  EXPECT_EQ(dcb.fOutxCtsFlow, 0u);
  EXPECT_EQ(dcb.fOutxDsrFlow, 0u);
  EXPECT_EQ(dcb.fDsrSensitivity, 0u);
  EXPECT_EQ(dcb.fOutX, 0u);
  EXPECT_EQ(dcb.fInX, 0u);
  EXPECT_EQ(dcb.fTXContinueOnXoff, 1u);
  EXPECT_EQ(dcb.fDtrControl, static_cast<DWORD>(DTR_CONTROL_DISABLE));
  EXPECT_EQ(dcb.fRtsControl, static_cast<DWORD>(RTS_CONTROL_DISABLE));
  EXPECT_EQ(dcb.fErrorChar, 0u);
  EXPECT_EQ(dcb.fNull, 0u);
  EXPECT_EQ(dcb.fAbortOnError, 0u);
  // The limits come through from the base, while the XON and XOFF characters are replaced by two
  // distinct values.
  EXPECT_EQ(dcb.XonLim, 123);
  EXPECT_EQ(dcb.XoffLim, 45);
  EXPECT_EQ(dcb.XonChar, 0x11);
  EXPECT_EQ(dcb.XoffChar, 0x13);
  EXPECT_EQ(dcb.EofChar, 0x1A);
}

// Parity codes 0 to 4 map in order to NOPARITY, ODDPARITY, EVENPARITY, MARKPARITY and SPACEPARITY,
// and stop bits 1 and 2 map to ONESTOPBIT and TWOSTOPBITS, giving ten rows.
INSTANTIATE_TEST_SUITE_P(ParitiesAndStopBits, BuildLineDcbTest,
                         testing::Values(DcbCase{0, 1, NOPARITY, FALSE, ONESTOPBIT},
                                         DcbCase{1, 1, ODDPARITY, TRUE, ONESTOPBIT},
                                         DcbCase{2, 1, EVENPARITY, TRUE, ONESTOPBIT},
                                         DcbCase{3, 1, MARKPARITY, TRUE, ONESTOPBIT},
                                         DcbCase{4, 1, SPACEPARITY, TRUE, ONESTOPBIT},
                                         DcbCase{0, 2, NOPARITY, FALSE, TWOSTOPBITS},
                                         DcbCase{1, 2, ODDPARITY, TRUE, TWOSTOPBITS},
                                         DcbCase{2, 2, EVENPARITY, TRUE, TWOSTOPBITS},
                                         DcbCase{3, 2, MARKPARITY, TRUE, TWOSTOPBITS},
                                         DcbCase{4, 2, SPACEPARITY, TRUE, TWOSTOPBITS}));

}  // namespace
