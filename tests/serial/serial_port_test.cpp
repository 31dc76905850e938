#include "serial/serial_port.h"

#include <gtest/gtest.h>

#include "platform/virtual_line.h"

namespace {

using platform::VirtualLine;

class SerialPortTest : public testing::Test {
 protected:
  void TearDown() override { ComClose(); }
  uint8_t buffer_[16] = {};
  VirtualLine line_;
  platform::ScopedVirtualLine installed_{line_};
};

TEST_F(SerialPortTest, OpenNamesTheComDeviceAndPassesTheLineSettings) {
  ASSERT_EQ(ComOpen(3, 57600, 4, 2), 0);
  EXPECT_TRUE(thePort.IsOpen());
  EXPECT_EQ(line_.OpenedName(), "\\\\.\\COM3");
  EXPECT_EQ(line_.OpenedSettings().baudRate, 57600u);
  EXPECT_EQ(line_.OpenedSettings().parity, 4u);
  EXPECT_EQ(line_.OpenedSettings().stopBits, 2u);
}

TEST_F(SerialPortTest, FailedOpenReturnsTwoAndLeavesThePortClosed) {
  line_.SetDevicePresent(false);
  EXPECT_EQ(ComOpen(7, 115200, 2, 1), 2);
  EXPECT_FALSE(thePort.IsOpen());
  EXPECT_EQ(ComLastOpenFailure().device, "\\\\.\\COM7");
  EXPECT_EQ(ComClose(), 0);
  EXPECT_FALSE(thePort.IsOpen());
}

TEST_F(SerialPortTest, OpenWhileOpenClosesTheOldConnectionFirst) {
  ASSERT_EQ(ComOpen(1, 115200, 2, 1), 0);
  line_.Answer({9});
  ASSERT_EQ(ComOpen(2, 115200, 2, 1), 0);
  EXPECT_EQ(line_.OpenedName(), "\\\\.\\COM2");
  EXPECT_TRUE(thePort.IsOpen());
}

TEST_F(SerialPortTest, ReadThatNeverCompletesCostsExactlyItsBudget) {
  ASSERT_EQ(ComOpen(1, 115200, 2, 1), 0);
  line_.Answer({1, 2, 3});
  EXPECT_EQ(ComRead(buffer_, 4, 250), 1);
  EXPECT_EQ(line_.Polls(), 250u);
}

TEST_F(SerialPortTest, ReadOnAClosedPortSpendsItsBudget) {
  EXPECT_EQ(ComRead(buffer_, 1, 40), 1);
  EXPECT_EQ(line_.Polls(), 40u);
}

TEST_F(SerialPortTest, ZeroCountSucceedsAtTheFirstPoll) {
  ASSERT_EQ(ComOpen(1, 115200, 2, 1), 0);
  line_.Answer({5});
  EXPECT_EQ(ComRead(buffer_, 0, 100), 0);
  EXPECT_EQ(line_.Polls(), 0u);
  EXPECT_EQ(line_.PendingBytes(), 1u);
}

TEST_F(SerialPortTest, BufferedBytesCostNoPause) {
  ASSERT_EQ(ComOpen(1, 115200, 2, 1), 0);
  line_.Answer({1, 2, 3, 4, 5});
  EXPECT_EQ(ComRead(buffer_, 4, 100), 0);
  EXPECT_EQ(line_.Polls(), 0u);
  EXPECT_EQ(line_.PendingBytes(), 1u);
}

TEST_F(SerialPortTest, PiecesThatCompleteAReadEndItWithoutAFurtherPause) {
  ASSERT_EQ(ComOpen(1, 115200, 2, 1), 0);
  line_.Answer({1, 2}, 3000);
  line_.Answer({3, 4}, 7000);
  EXPECT_EQ(ComRead(buffer_, 4, 100), 0);
  EXPECT_EQ(line_.Polls(), 7u);
  EXPECT_EQ(buffer_[0], 1);
  EXPECT_EQ(buffer_[3], 4);
}

TEST_F(SerialPortTest, WritesCountBytesAndFailWithZero) {
  const uint8_t data[3] = {1, 2, 3};
  EXPECT_EQ(ComWrite(data, 3), 0);  // closed
  ASSERT_EQ(ComOpen(1, 115200, 2, 1), 0);
  EXPECT_EQ(ComWrite(data, 3), 3);
  EXPECT_EQ(ComWriteByte(0x4F), 1);
  EXPECT_EQ(line_.HostBytes(), (std::vector<uint8_t>{1, 2, 3, 0x4F}));

  line_.SetWritesAccepted(false);
  const uint64_t before = line_.NowUs();
  EXPECT_EQ(ComWrite(data, 3), 0);
  EXPECT_EQ(line_.NowUs() - before, 3 * kWriteMsPerByte * 1000);
  EXPECT_EQ(ComWriteByte(1), 0);
}

TEST_F(SerialPortTest, FlushEmptiesTheReceiveQueueAndFailsWhenClosed) {
  EXPECT_EQ(ComFlush(), 1);
  ASSERT_EQ(ComOpen(1, 115200, 2, 1), 0);
  line_.Answer({1, 2, 3});
  EXPECT_EQ(ComFlush(), 0);
  EXPECT_EQ(line_.PendingBytes(), 0u);
  EXPECT_EQ(ComRead(buffer_, 1, 5), 1);
}

}  // namespace
