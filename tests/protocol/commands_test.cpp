/*
 * Table tests of SetAddress, MoveChunk and Reboot. Each row gives the command text the call must
 * send, whether the target echoes it, the target's answer, and the expected outcome, poll count
 * and sleep. Every call purges the receive queue once before sending, so bytes left on the line
 * are never read as an echo or an answer. The tests check the bytes written, the waits spent and
 * that single purge.
 */
#include "protocol/commands.h"

#include <gtest/gtest.h>

#include <string>

#include "line_fixture.h"

namespace protocol_test {
namespace {

using protocol_test::PrintTo;

using test_support::ScriptedTarget;

// Polls count the waiting the line spent. SleptMs is the pause before sending, 100 ms for address
// and move and none for reboot.
struct CommandCase {
  const char* name;
  int32_t (*call)(Link& link);
  std::string line;
  bool echo;
  Bytes answer;
  Outcome outcome;
  uint64_t polls;
  uint64_t sleptMs;
};

class CommandsTest : public LineTest, public testing::WithParamInterface<CommandCase> {};

TEST_P(CommandsTest, SendsTheLineAndChecksTheAnswer) {
  const CommandCase& c = GetParam();
  ScriptedTarget target;
  target.SetEcho(c.echo);
  target.After(c.line, c.answer);
  Connect(target);
  // These bytes arrive before the command is sent; the single purge the test expects removes them.
  line_.Answer({'j', 'u', 'n', 'k'});  // left over from before: flushed, never read

  ExpectOutcome(c.call(link_), c.outcome);
  // Without an echo, only the first byte of the line is written, because sending stops at the
  // first echo that does not come.
  EXPECT_EQ(line_.HostBytes(), Text(c.echo ? c.line : c.line.substr(0, 1)));
  EXPECT_EQ(line_.Polls(), c.polls);
  EXPECT_EQ(line_.SleptMs(), c.sleptMs);
  EXPECT_EQ(line_.RxPurges(), 1u);
}

// 'O' is the answer taken as success; the rows use 'E' and 'C' as refusals, and both give
// RC_TARGET_ERROR at the check step.
const Bytes kOk{'O'};

// The address is written in full decimal up to the largest 32-bit value. A missing echo costs 100
// polls; a missing answer costs 1000 polls for address and 10000 for move. Reboot reads nothing
// after the echo, so with no answer scripted it still succeeds.
INSTANTIATE_TEST_SUITE_P(
    Rows, CommandsTest,
    testing::Values(
        CommandCase{"Address1024",
                    [](Link& link) { return SetAddress(link, 1024); },
                    "address 1024\r",
                    true,
                    kOk,
                    {RC_SUCCESS},
                    0,
                    100},
        CommandCase{"Address0",
                    [](Link& link) { return SetAddress(link, 0); },
                    "address 0\r",
                    true,
                    kOk,
                    {RC_SUCCESS},
                    0,
                    100},
        CommandCase{"AddressMax",
                    [](Link& link) { return SetAddress(link, 4294967295U); },
                    "address 4294967295\r",
                    true,
                    kOk,
                    {RC_SUCCESS},
                    0,
                    100},
        CommandCase{"AddressNotEchoed",
                    [](Link& link) { return SetAddress(link, 1024); },
                    "address 1024\r",
                    false,
                    kOk,
                    {RC_SEND_COMMAND_ERROR, OP_ADDRESS, STEP_SEND_COMMAND},
                    100,
                    100},
        CommandCase{"AddressUnanswered",
                    [](Link& link) { return SetAddress(link, 1024); },
                    "address 1024\r",
                    true,
                    {},
                    {RC_READ_TIMEOUT, OP_ADDRESS, STEP_READ_RESULT},
                    1000,
                    100},
        CommandCase{"AddressRefused",
                    [](Link& link) { return SetAddress(link, 1024); },
                    "address 1024\r",
                    true,
                    {'E'},
                    {RC_TARGET_ERROR, OP_ADDRESS, STEP_CHECK_RESULT},
                    0,
                    100},
        CommandCase{"MoveZeroMoveChunk",
                    [](Link& link) { return MoveChunk(link, kZeroMoveChunkId, 0); },
                    "move 83558656 0\r",
                    true,
                    kOk,
                    {RC_SUCCESS},
                    0,
                    100},
        CommandCase{"MoveNotEchoed",
                    [](Link& link) { return MoveChunk(link, 7, 65536); },
                    "move 7 65536\r",
                    false,
                    kOk,
                    {RC_SEND_COMMAND_ERROR, OP_MOVE, STEP_SEND_COMMAND},
                    100,
                    100},
        CommandCase{"MoveUnanswered",
                    [](Link& link) { return MoveChunk(link, 7, 65536); },
                    "move 7 65536\r",
                    true,
                    {},
                    {RC_READ_TIMEOUT, OP_MOVE, STEP_READ_RESULT},
                    10000,
                    100},
        CommandCase{"MoveRefused",
                    [](Link& link) { return MoveChunk(link, 7, 65536); },
                    "move 7 65536\r",
                    true,
                    {'C'},
                    {RC_TARGET_ERROR, OP_MOVE, STEP_CHECK_RESULT},
                    0,
                    100},
        CommandCase{
            "RebootReadsNothingAfterTheEcho", Reboot, "reboot\r", true, {}, {RC_SUCCESS}, 0, 0},
        CommandCase{"RebootNotEchoed",
                    Reboot,
                    "reboot\r",
                    false,
                    {},
                    {RC_SEND_COMMAND_ERROR, OP_REBOOT, STEP_SEND_COMMAND},
                    100,
                    0}),
    [](const testing::TestParamInfo<CommandCase>& row) { return row.param.name; });

}  // namespace
}  // namespace protocol_test
