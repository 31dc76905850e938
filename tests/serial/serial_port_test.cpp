/*
 * Checks the serial port functions against a VirtualLine that plays the device side and records
 * opens, closes, polls, sleeps and host bytes. Reads take a budget in polls and report only
 * whether the whole count arrived; writes return the bytes written, or zero on failure.
 */
#include "serial/serial_port.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/port_choice.h"
#include "platform/virtual_line.h"

namespace {

using platform::VirtualLine;

// COMn as a front end chooses it when setting.txt maps nothing for it.
platform::PortChoice Com(int32_t number, platform::LineSettings line = {115200, 2, 1}) {
  // COMn maps to /dev/ttyS(n-1), so Com(3) opens /dev/ttyS2. The default settings give baud
  // 115200, parity 2 and stop bits 1, in that field order.
  return {"COM" + std::to_string(number), "/dev/ttyS" + std::to_string(number - 1), line};
}

class SerialPortTest : public testing::Test {
 protected:
  uint8_t buffer_[16] = {};
  VirtualLine line_;
  // The same line object is passed for both constructor arguments.
  SerialPort port_{line_, line_};
};

TEST_F(SerialPortTest, OpenNamesTheComDeviceAndPassesTheLineSettings) {
  ASSERT_TRUE(ComOpen(port_, Com(3, {57600, 4, 2})));
  EXPECT_TRUE(port_.IsOpen());
  EXPECT_EQ(line_.OpenedDevice(), "/dev/ttyS2");
  EXPECT_EQ(line_.OpenedSettings().baudRate, 57600u);
  EXPECT_EQ(line_.OpenedSettings().parity, 4u);
  EXPECT_EQ(line_.OpenedSettings().stopBits, 2u);
}

TEST_F(SerialPortTest, FailedOpenReturnsFalseAndLeavesThePortClosed) {
  line_.SetDevicePresent(false);
  EXPECT_FALSE(ComOpen(port_, Com(7)));
  EXPECT_FALSE(port_.IsOpen());
  EXPECT_EQ(ComLastOpenFailure(port_).device, "/dev/ttyS6");
  ComClose(port_);
  EXPECT_FALSE(port_.IsOpen());
}

TEST_F(SerialPortTest, OpenWhileOpenClosesTheOldConnectionFirst) {
  ASSERT_TRUE(ComOpen(port_, Com(1)));
  line_.Answer({9});
  ASSERT_TRUE(ComOpen(port_, Com(2)));
  // Reopening closes the old device once before opening the new one.
  EXPECT_EQ(line_.Closes(), 1u);
  EXPECT_EQ(line_.OpenedDevice(), "/dev/ttyS1");
  EXPECT_TRUE(port_.IsOpen());
  // The old connection's byte went with it: nothing waits on the new one.
  EXPECT_FALSE(ComRead(port_, buffer_, 1, 10));
}

TEST_F(SerialPortTest, ReadThatNeverCompletesCostsExactlyItsBudget) {
  ASSERT_TRUE(ComOpen(port_, Com(1)));
  line_.Answer({1, 2, 3});
  // Three of four bytes never complete the read, so it spends all 250 polls.
  EXPECT_FALSE(ComRead(port_, buffer_, 4, 250));
  EXPECT_EQ(line_.Polls(), 250u);
}

TEST_F(SerialPortTest, ReadOnAClosedPortSpendsItsBudget) {
  EXPECT_FALSE(ComRead(port_, buffer_, 1, 40));
  EXPECT_EQ(line_.Polls(), 40u);
}

TEST_F(SerialPortTest, ZeroCountSucceedsAtTheFirstPoll) {
  ASSERT_TRUE(ComOpen(port_, Com(1)));
  line_.Answer({5});
  // A zero count succeeds without a poll and leaves the pending byte unread.
  EXPECT_TRUE(ComRead(port_, buffer_, 0, 100));
  EXPECT_EQ(line_.Polls(), 0u);
  EXPECT_EQ(line_.PendingBytes(), 1u);
}

TEST_F(SerialPortTest, BufferedBytesCostNoPause) {
  ASSERT_TRUE(ComOpen(port_, Com(1)));
  line_.Answer({1, 2, 3, 4, 5});
  // Four of the five buffered bytes are taken at once with no poll, and the fifth stays queued.
  EXPECT_TRUE(ComRead(port_, buffer_, 4, 100));
  EXPECT_EQ(line_.Polls(), 0u);
  EXPECT_EQ(line_.PendingBytes(), 1u);
}

TEST_F(SerialPortTest, PiecesThatCompleteAReadEndItWithoutAFurtherPause) {
  ASSERT_TRUE(ComOpen(port_, Com(1)));
  line_.Answer({1, 2}, 3000);
  line_.Answer({3, 4}, 7000);
  // The second piece completes the four bytes at poll 7, well inside the budget of 100, and the
  // read stops there.
  EXPECT_TRUE(ComRead(port_, buffer_, 4, 100));
  EXPECT_EQ(line_.Polls(), 7u);
  EXPECT_EQ(buffer_[0], 1);
  EXPECT_EQ(buffer_[3], 4);
}

TEST_F(SerialPortTest, WritesCountBytesAndFailWithZero) {
  const uint8_t data[3] = {1, 2, 3};
  EXPECT_EQ(ComWrite(port_, data, 3), 0);  // closed
  ASSERT_TRUE(ComOpen(port_, Com(1)));
  EXPECT_EQ(ComWrite(port_, data, 3), 3);
  EXPECT_EQ(ComWriteByte(port_, 0x4F), 1);
  EXPECT_EQ(line_.HostBytes(), (std::vector<uint8_t>{1, 2, 3, 0x4F}));

  line_.SetWritesAccepted(false);
  const uint64_t before = line_.NowUs();
  EXPECT_EQ(ComWrite(port_, data, 3), 0);
  // A refused write still spends kWriteMsPerByte for each byte on the line's clock, which counts
  // in microseconds, hence the factor 1000.
  EXPECT_EQ(line_.NowUs() - before, 3 * kWriteMsPerByte * 1000);
  EXPECT_EQ(ComWriteByte(port_, 1), 0);
}

TEST_F(SerialPortTest, FlushEmptiesTheReceiveQueueAndFailsWhenClosed) {
  EXPECT_FALSE(ComFlush(port_));
  ASSERT_TRUE(ComOpen(port_, Com(1)));
  line_.Answer({1, 2, 3});
  EXPECT_TRUE(ComFlush(port_));
  EXPECT_EQ(line_.PendingBytes(), 0u);
  EXPECT_FALSE(ComRead(port_, buffer_, 1, 5));
}

}  // namespace
