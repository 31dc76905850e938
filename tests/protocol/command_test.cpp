/*
 * Tests SendCommand, which writes a command one byte at a time and reads each byte's echo before
 * writing the next. Also tests SendCommandLine, which first pauses and purges the receive queue
 * and only then sends. Each test runs against a ScriptedTarget behind a VirtualLine and checks the
 * line's transcript, its poll and sleep counts, and its purges.
 */
#include "protocol/command.h"

#include <gtest/gtest.h>

#include "platform/virtual_line.h"
#include "protocol/link.h"
#include "serial/serial_port.h"
#include "support/scripted_target.h"

namespace {

using platform::WireByte;
using test_support::ScriptedTarget;

class SendCommandTest : public testing::Test {
 protected:
  void SetUp() override {
    line_.SetTarget(&target_);
    // The port must be open before any send; the unwritable-byte test closes it again to show that
    // a closed port fails the same way.
    ASSERT_TRUE(ComOpen(link_.Port(), {"COM1", "/dev/ttyS0", {115200, 2, 1}}));
  }

  ScriptedTarget target_;
  platform::VirtualLine line_;
  Link link_{line_, line_};
};

// The transcript proves the strict alternation: each host byte is followed by its echo before the
// next host byte goes out, and since every echo is already waiting, no poll is spent.
TEST_F(SendCommandTest, AlternatesHostByteAndEcho) {
  EXPECT_EQ(SendCommand(link_, "burn\r", 100), RC_SUCCESS);
  std::vector<WireByte> expected;
  for (const char c : std::string("burn\r")) {
    expected.push_back({WireByte::From::Host, static_cast<uint8_t>(c)});
    expected.push_back({WireByte::From::Target, static_cast<uint8_t>(c)});
  }
  EXPECT_EQ(line_.Transcript(), expected);
  EXPECT_EQ(line_.Polls(), 0u);
}

TEST_F(SendCommandTest, EmptyTextTouchesNothing) {
  EXPECT_EQ(SendCommand(link_, "", 100), RC_SUCCESS);
  EXPECT_TRUE(line_.Transcript().empty());
}

// The echo of 'r' comes back as 'x', so sending stops right after 'r'. The 'n' and '\r' are never
// written.
TEST_F(SendCommandTest, StopsAtTheFirstDifferingEcho) {
  target_.SetEchoTransform([](uint8_t byte) { return byte == 'r' ? uint8_t{'x'} : byte; });
  EXPECT_EQ(SendCommand(link_, "burn\r", 100), RC_ECHO_MISMATCH);
  EXPECT_EQ(line_.HostBytes(), test_support::Bytes("bur"));
}

// Only the first byte goes out, and its missing echo spends the 50-poll budget once; the remaining
// bytes are never tried.
TEST_F(SendCommandTest, MissingEchoCostsTheBudgetOnce) {
  target_.SetEcho(false);
  EXPECT_EQ(SendCommand(link_, "dump\r", 50), RC_READ_DATA_ERROR);
  EXPECT_EQ(line_.HostBytes(), test_support::Bytes("d"));
  EXPECT_EQ(line_.Polls(), 50u);
}

// A line that refuses writes and a closed port both give a send error without waiting on any echo,
// so no poll is spent.
TEST_F(SendCommandTest, UnwrittenByteIsASendError) {
  line_.SetWritesAccepted(false);
  EXPECT_EQ(SendCommand(link_, "dump\r", 50), RC_SEND_DATA_ERROR);
  ComClose(link_.Port());
  EXPECT_EQ(SendCommand(link_, "dump\r", 50), RC_SEND_DATA_ERROR);
  EXPECT_EQ(line_.Polls(), 0u);
}

// The leftover "junk" is purged before sending, after a 100 ms pause, so it is never taken for an
// echo.
TEST_F(SendCommandTest, CommandLinePausesAndFlushesFirst) {
  line_.Answer({'j', 'u', 'n', 'k'});
  EXPECT_EQ(SendCommandLine(link_, "reboot\r"), RC_SUCCESS);
  EXPECT_EQ(line_.SleptMs(), 100u);
  EXPECT_EQ(line_.RxPurges(), 1u);
  EXPECT_EQ(line_.HostBytes(), test_support::Bytes("reboot\r"));
}

}  // namespace
