/*
 * Exercises VirtualLine, a serial line with no device behind it whose clock is virtual. Host
 * writes go to an attached TargetModel, and answers are queued with a delay in microseconds. Each
 * WaitForInput pause moves the clock one virtual millisecond, so an answer becomes readable at the
 * first pause that passes its time. Switches make the device absent or refuse writes, and
 * PausesElapsed decides how many pauses a real wait is charged.
 */
#include "platform/virtual_line.h"

#include <gtest/gtest.h>

namespace {

using platform::VirtualLine;
using platform::WireByte;

// Keeps every host byte and answers each write with one byte, the count of bytes written, 2500 µs
// later. It also counts successful opens.
class RecordingTarget final : public platform::TargetModel {
 public:
  void OnHostBytes(VirtualLine& line, std::span<const uint8_t> bytes) override {
    seen.insert(seen.end(), bytes.begin(), bytes.end());
    line.Answer({static_cast<uint8_t>(bytes.size())}, 2500);
  }
  void OnHostOpen() override { ++opens; }
  std::vector<uint8_t> seen;
  int opens = 0;
};

TEST(VirtualLine, AnswersBecomeReadableAtTheirVirtualTime) {
  VirtualLine line;
  RecordingTarget target;
  line.SetTarget(&target);
  ASSERT_TRUE(line.Open("/dev/ttyS0", {}));

  const uint8_t out[3] = {1, 2, 3};
  EXPECT_EQ(line.Write(out, 3, 150), 3);
  EXPECT_EQ(target.seen, (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(line.BytesWaiting(), 0);
  // Two pauses leave the answer pending; the third passes its 2500 µs delay.
  line.WaitForInput(1);
  line.WaitForInput(1);
  EXPECT_EQ(line.BytesWaiting(), 0);
  line.WaitForInput(1);
  ASSERT_EQ(line.BytesWaiting(), 1);
  uint8_t in = 0;
  EXPECT_EQ(line.Read(&in, 1), 1);
  EXPECT_EQ(in, 3);
  // Polls counts every pause taken, here the three calls above.
  EXPECT_EQ(line.Polls(), 3u);
  EXPECT_EQ(line.Transcript(), (std::vector<WireByte>{{WireByte::From::Host, 1},
                                                      {WireByte::From::Host, 2},
                                                      {WireByte::From::Host, 3},
                                                      {WireByte::From::Target, 3}}));
}

TEST(VirtualLine, PurgeDropsOnlyArrivedBytes) {
  VirtualLine line;
  ASSERT_TRUE(line.Open("/dev/ttyS0", {}));
  line.Answer({1, 2});
  // Delayed 5000 µs, this byte has not arrived when the purge runs, so it survives it.
  line.Answer({3}, 5000);
  EXPECT_TRUE(line.PurgeRx());
  EXPECT_EQ(line.BytesWaiting(), 0);
  line.Sleep(5);
  uint8_t in = 0;
  ASSERT_EQ(line.Read(&in, 1), 1);
  EXPECT_EQ(in, 3);
}

TEST(VirtualLine, FaultSwitches) {
  VirtualLine line;
  line.SetDevicePresent(false);
  EXPECT_FALSE(line.Open("/dev/ttyS4", {}));
  EXPECT_EQ(line.LastOpenFailure().device, "/dev/ttyS4");
  line.SetDevicePresent(true);
  ASSERT_TRUE(line.Open("/dev/ttyS4", {9600, 0, 2}));
  EXPECT_EQ(line.OpenedSettings().baudRate, 9600u);

  line.SetWritesAccepted(false);
  const uint8_t out[2] = {7, 8};
  // A refused write returns 0 after spending its whole 100 ms limit, which moves the clock to
  // 100000 µs, and records no host bytes.
  EXPECT_EQ(line.Write(out, 2, 100), 0);
  EXPECT_EQ(line.NowUs(), 100000u);
  EXPECT_TRUE(line.HostBytes().empty());
}

TEST(VirtualLine, TellsTheTargetOfEveryOpeningThatSucceeds) {
  VirtualLine line;
  RecordingTarget target;
  line.SetTarget(&target);
  ASSERT_TRUE(line.Open("/dev/ttyS0", {}));
  line.Close();
  line.SetDevicePresent(false);
  EXPECT_FALSE(line.Open("/dev/ttyS0", {}));
  // The failed open did not reach the target, so the count stays at one.
  EXPECT_EQ(target.opens, 1);
  line.SetDevicePresent(true);
  ASSERT_TRUE(line.Open("/dev/ttyS0", {}));
  EXPECT_EQ(target.opens, 2);
}

// A wait for input lasts until the pause in which a byte arrives, one poll a virtual
// millisecond, and no longer than it was given.
TEST(VirtualLine, AWaitForInputEndsWithThePauseInWhichAByteArrives) {
  VirtualLine line;
  ASSERT_TRUE(line.Open("/dev/ttyS0", {}));
  line.Answer({7}, 2500);
  // The answer is due at 2500 µs, and the third pause ends at 3000 µs, so the wait returns 3 of
  // its 100 pauses.
  EXPECT_EQ(line.WaitForInput(100), 3u);
  EXPECT_EQ(line.Polls(), 3u);
  EXPECT_EQ(line.NowUs(), 3000u);
  EXPECT_EQ(line.WaitForInput(100), 1u) << "a byte already there ends the first pause";
  uint8_t in = 0;
  ASSERT_EQ(line.Read(&in, 1), 1);
  EXPECT_EQ(line.WaitForInput(40), 40u);
  // The total is 3 + 1 + 40 pauses across the three waits.
  EXPECT_EQ(line.Polls(), 44u);
  line.Close();
  line.Answer({8});
  EXPECT_EQ(line.WaitForInput(5), 5u) << "a closed line sees nothing";
}

// What a system driver's wait is charged: its length in whole pauses to the nearest, so that a
// stream of waits a little over a millisecond each does not spend its budget twice as fast.
TEST(PausesElapsed, ChargesTheNearestWholePauseWithinOneAndTheLimit) {
  using std::chrono::microseconds;
  // The elapsed time rounds to the nearest millisecond and is then held between 1 and the limit.
  // For example, 1150 µs gives 1, 1500 gives 2, 0 is raised to 1, and 400000 is held at 50.
  const struct {
    microseconds elapsed;
    uint32_t limit;
    uint32_t pauses;
  } kCases[] = {
      {microseconds(0), 50, 1},       {microseconds(300), 50, 1},  {microseconds(1150), 50, 1},
      {microseconds(1500), 50, 2},    {microseconds(9400), 50, 9}, {microseconds(49600), 50, 50},
      {microseconds(400000), 50, 50}, {microseconds(2000), 1, 1},
  };
  for (const auto& [elapsed, limit, pauses] : kCases) {
    SCOPED_TRACE(elapsed.count());
    EXPECT_EQ(platform::PausesElapsed(elapsed, limit), pauses);
  }
}

}  // namespace
