/*
 * Checks the helpers that turn line settings (rate, parity code, stop bits) into a raw-mode
 * termios and judge what a device stored, all on in-memory structs with no device opened.
 * BuildLineTermios starts from a base termios and must give the same flags whatever the base held,
 * so bases are filled with all-zero or all-one bytes. ParityOf reads the parity code back,
 * StandardSpeed and IsSupported decide rates and codes, and LineTermiosApplied compares the wanted
 * struct with the device's copy.
 */
#include "platform/termios_line.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>
#include <string>

namespace {

using platform::BuildLineTermios;
using platform::LineSettings;

// What a previous user of the device may have left: every flag on, or every flag off.
termios BaseWithEveryBit(int fill) {
  termios base;
  // Only the low byte of fill is used, so 0xFF sets every flag bit and every c_cc entry, and 0x00
  // clears them all.
  std::memset(&base, fill, sizeof base);
  return base;
}

// Eight data bits, receiver on, modem lines ignored, hang-up on last close: the part of c_cflag
// every parity and stop-bit choice keeps.
constexpr tcflag_t kLine = CS8 | CREAD | CLOCAL | HUPCL;

struct FlagCase {
  uint32_t parity;
  uint32_t stopBits;
  tcflag_t cflag;  // without the speed bits
  tcflag_t iflag;
};

class LineFlagsTest : public testing::TestWithParam<FlagCase> {};

// Each case runs on both bases, so a flag the builder forgets to clear or to set shows up on one
// of them.
TEST_P(LineFlagsTest, SetsExactlyTheLineFlagsWhateverTheDeviceHeld) {
  const FlagCase& c = GetParam();
  for (const int fill : {0x00, 0xFF}) {
    SCOPED_TRACE(fill);
    const termios line = BuildLineTermios(BaseWithEveryBit(fill), {115200, c.parity, c.stopBits});
    // The speed bits are masked out here because LineSpeedTest checks them.
    EXPECT_EQ(line.c_cflag & ~platform::kSpeedBits, c.cflag);
    EXPECT_EQ(line.c_iflag, c.iflag);
    EXPECT_EQ(line.c_oflag, 0u);
    EXPECT_EQ(line.c_lflag, 0u);
    // VMIN and VTIME of zero make a read return at once with whatever is waiting.
    EXPECT_EQ(line.c_cc[VMIN], 0);
    EXPECT_EQ(line.c_cc[VTIME], 0);
  }
}

// The parity a line was built with reads back from it, also after a pseudo-terminal dropped
// its PARENB, and whatever the stop bits.
TEST(ParityOfTest, ReadsBackTheParityALineWasBuiltWith) {
  for (uint32_t parity = 0; parity <= platform::kSpaceParity; ++parity) {
    for (const uint32_t stopBits : {1u, 2u}) {
      SCOPED_TRACE(std::to_string(parity) + "/" + std::to_string(stopBits));
      termios line = BuildLineTermios(BaseWithEveryBit(0xFF), {9600, parity, stopBits});
      EXPECT_EQ(platform::ParityOf(line), parity);
      // This models the copy a pseudo-terminal stores, so ParityOf must recover the code from the
      // bits that remain.
      line.c_cflag &= ~platform::kPseudoTerminalDroppedBits;
      EXPECT_EQ(platform::ParityOf(line), parity) << "on a pseudo-terminal";
    }
  }
}

// Codes map as 0 none, 1 odd, 2 even, 3 mark (CMSPAR with PARODD), 4 space (CMSPAR alone), and any
// parity turns on INPCK. For example, code 3 with two stop bits gives
// kLine|PARENB|CMSPAR|PARODD|CSTOPB. Stop-bit counts 0 and 7 both come out as CSTOPB, like 2.
INSTANTIATE_TEST_SUITE_P(
    ParityAndStopBits, LineFlagsTest,
    testing::Values(FlagCase{0, 1, kLine, 0}, FlagCase{0, 2, kLine | CSTOPB, 0},
                    FlagCase{1, 1, kLine | PARENB | PARODD, INPCK},
                    FlagCase{1, 2, kLine | PARENB | PARODD | CSTOPB, INPCK},
                    FlagCase{2, 1, kLine | PARENB, INPCK},
                    FlagCase{2, 2, kLine | PARENB | CSTOPB, INPCK},
                    FlagCase{3, 1, kLine | PARENB | CMSPAR | PARODD, INPCK},
                    FlagCase{3, 2, kLine | PARENB | CMSPAR | PARODD | CSTOPB, INPCK},
                    FlagCase{4, 1, kLine | PARENB | CMSPAR, INPCK},
                    FlagCase{4, 2, kLine | PARENB | CMSPAR | CSTOPB, INPCK},
                    FlagCase{2, 0, kLine | PARENB | CSTOPB, INPCK},
                    FlagCase{2, 7, kLine | PARENB | CSTOPB, INPCK}));

struct SpeedCase {
  uint32_t rate;
  std::optional<speed_t> constant;  // nothing: set later through termios2
};

class LineSpeedTest : public testing::TestWithParam<SpeedCase> {};

TEST_P(LineSpeedTest, StandardRatesAreSetAndOthersLeftForTermios2) {
  const SpeedCase& c = GetParam();
  EXPECT_EQ(platform::StandardSpeed(c.rate), c.constant);
  termios base = BaseWithEveryBit(0);
  // CIBAUD is set in the base so the test can see the builder clear it.
  base.c_cflag = B38400 | CIBAUD;
  const termios line = BuildLineTermios(base, {c.rate, 2, 1});
  // A rate with no constant leaves the base's B38400 in place. For example, 14400 gets nullopt
  // from StandardSpeed, and cfgetospeed still reads B38400 until termios2 sets the real rate.
  const speed_t expected = c.constant.value_or(B38400);
  EXPECT_EQ(cfgetospeed(&line), expected);
  EXPECT_EQ(line.c_cflag & CIBAUD, 0u) << "the input speed must follow the output";
}

// 14400, 56000 and 250000 are the rates on this list with no B constant.
INSTANTIATE_TEST_SUITE_P(PortPageRates, LineSpeedTest,
                         testing::Values(SpeedCase{110, B110}, SpeedCase{300, B300},
                                         SpeedCase{600, B600}, SpeedCase{1200, B1200},
                                         SpeedCase{2400, B2400}, SpeedCase{4800, B4800},
                                         SpeedCase{9600, B9600}, SpeedCase{14400, std::nullopt},
                                         SpeedCase{19200, B19200}, SpeedCase{38400, B38400},
                                         SpeedCase{56000, std::nullopt}, SpeedCase{57600, B57600},
                                         SpeedCase{115200, B115200},
                                         SpeedCase{250000, std::nullopt}));

TEST(LineSettingsSupport, RefusesRateZeroAndUnknownParityCodes) {
  EXPECT_TRUE(platform::IsSupported({110, 0, 1}));
  // 56000 has no constant but is still supported; only rate zero and parity codes past 4 are
  // refused here.
  EXPECT_TRUE(platform::IsSupported({56000, 4, 2}));
  EXPECT_FALSE(platform::IsSupported({0, 2, 1}));
  EXPECT_FALSE(platform::IsSupported({115200, 5, 1}));
}

struct ReadBackCase {
  const char* name;
  std::function<void(termios&)> deviceChange;
  // c_cflag bits the device may clear without the settings counting as refused.
  tcflag_t mayDiffer;
  bool applied;
};

class LineReadBackTest : public testing::TestWithParam<ReadBackCase> {};

TEST_P(LineReadBackTest, AcceptsOnlyWhatTheDeviceMayChange) {
  const ReadBackCase& c = GetParam();
  // The wanted struct is built at 115200 with even parity, so PARENB is set and a dropped PARENB
  // is a real difference.
  const termios wanted = BuildLineTermios(BaseWithEveryBit(0), {115200, 2, 1});
  termios actual = wanted;
  c.deviceChange(actual);
  EXPECT_EQ(platform::LineTermiosApplied(wanted, actual, c.mayDiffer), c.applied);
}

// With kPty allowed, a dropped PARENB passes. Extra CMSPAR, IXON, ECHO, OPOST or a VMIN of 1 still
// fail, and a changed speed passes even with nothing allowed.
constexpr tcflag_t kPty = platform::kPseudoTerminalDroppedBits;

INSTANTIATE_TEST_SUITE_P(
    DeviceCopies, LineReadBackTest,
    testing::Values(
        ReadBackCase{"Unchanged", [](termios&) {}, 0, true},
        ReadBackCase{"OtherSpeed", [](termios& copy) { cfsetospeed(&copy, B9600); }, 0, true},
        ReadBackCase{"ParityDropped", [](termios& copy) { copy.c_cflag &= ~PARENB; }, 0, false},
        ReadBackCase{"ParityDroppedByPty", [](termios& copy) { copy.c_cflag &= ~PARENB; }, kPty,
                     true},
        ReadBackCase{"MarkSpaceRefused", [](termios& copy) { copy.c_cflag |= CMSPAR; }, kPty,
                     false},
        ReadBackCase{"FlowControlLeftOn", [](termios& copy) { copy.c_iflag |= IXON; }, kPty, false},
        ReadBackCase{"EchoLeftOn", [](termios& copy) { copy.c_lflag |= ECHO; }, kPty, false},
        ReadBackCase{"OutputProcessed", [](termios& copy) { copy.c_oflag |= OPOST; }, kPty, false},
        ReadBackCase{"ReadsWait", [](termios& copy) { copy.c_cc[VMIN] = 1; }, kPty, false}),
    [](const testing::TestParamInfo<ReadBackCase>& row) { return row.param.name; });

}  // namespace
