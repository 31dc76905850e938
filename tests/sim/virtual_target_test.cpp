// The simulated bootloader on the virtual line, reached through the serial layer.

#include <gtest/gtest.h>

#include "flash_fixture.h"
#include "platform/port_map.h"
#include "platform/virtual_line.h"
#include "protocol/command.h"
#include "protocol/link.h"
#include "serial/serial_port.h"
#include "sim/bootloader.h"

namespace sim_test {
namespace {

class VirtualTargetTest : public testing::Test {
 protected:
  void SetUp() override {
    // The target must be attached before the port opens, so the first bytes written reach it.
    line_.SetTarget(&target_);
    ASSERT_TRUE(ComOpen(link_.Port(), {"COM1", platform::DefaultComDevice(1), {115200, 2, 1}}));
  }

  // box_ is declared before target_ because target_ keeps a reference to it, and line_ before
  // link_ for the same reason.
  sim::Bootloader box_{FlashOf(ThreeChunks(), kTwoMiB), VersionConfig(16)};
  sim::VirtualTarget target_{box_};
  platform::VirtualLine line_;
  Link link_{line_, line_};
};

TEST_F(VirtualTargetTest, AnswersAtOnce) {
  EXPECT_EQ(SendCommand(link_, "comtest 10\r", 50), RC_SUCCESS);
  EXPECT_EQ(SendCommand(link_, "zeq  DVB-S", 100), RC_SUCCESS);
  EXPECT_EQ(SendCommandLine(link_, "address 7\r"), RC_SUCCESS);
  uint8_t answer = 0;
  EXPECT_TRUE(ComRead(link_.Port(), &answer, 1, 1));
  EXPECT_EQ(answer, 'O');
  // No polls means every answer was already there when the host read.
  EXPECT_EQ(line_.Polls(), 0u);
  // The address command moved the box's cursor to 7.
  EXPECT_EQ(box_.Cursor(), 7u);
}

TEST_F(VirtualTargetTest, CommandPauseEndsAnAbandonedPackage) {
  // The package announces 8 bytes but only 3 follow; the next command line must still be read as a
  // command.
  ASSERT_EQ(SendCommandLine(link_, "transfer 8\r"), RC_SUCCESS);
  const uint8_t part[3] = {1, 2, 3};
  ASSERT_EQ(ComWrite(link_.Port(), part, 3), 3);
  EXPECT_EQ(SendCommandLine(link_, "address 0\r"), RC_SUCCESS);
  uint8_t answer = 0;
  EXPECT_TRUE(ComRead(link_.Port(), &answer, 1, 1));
  EXPECT_EQ(answer, 'O');
  // Both lines are recorded as commands, so the partial package was dropped rather than filled
  // with the command's bytes.
  EXPECT_EQ(box_.Commands(), (std::vector<std::string>{"transfer 8", "address 0"}));
}

}  // namespace
}  // namespace sim_test
