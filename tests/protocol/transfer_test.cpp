/*
 * Drives the block-transfer functions against a ReplyTarget on the virtual line, then checks the
 * bytes on the wire and the recorded outcome. Run sets the link's protocol version, connects the
 * scripted target and hands the function the first length bytes of kBlock, along with the
 * fixture's progress and cancel callbacks. The helpers build each package's writes and the
 * target's replies in step, one Exchange entry per write, so a script's k-th reply answers the
 * k-th write after the command line. TransferWire checks whole clean exchanges for each form and
 * version. TransferOutcome tables resends, timeouts, cancels and refused writes for the plain, raw
 * and headed forms.
 */
#include "protocol/transfer.h"

#include <gtest/gtest.h>

#include <string>

#include "line_fixture.h"
#include "reply_target.h"

namespace protocol_test {
namespace {

using protocol_test::PrintTo;

using TransferFunction = int32_t (*)(Link&, const uint8_t*, int32_t, const ProgressCallback&,
                                     const CancelCheck&);

// 3000 bytes make two full 1024-byte packages and a short last one of 952, so every wire case sees
// both sizes.
const Bytes kBlock = Pattern(3000);

Bytes Slice(size_t from, size_t to) {
  return {kBlock.begin() + static_cast<ptrdiff_t>(from),
          kBlock.begin() + static_cast<ptrdiff_t>(to)};
}
// Package(index) covers bytes index*1024 up to the next 1024; Package(2) would run past kBlock's
// 3000 bytes, so the short third package is taken with Slice(2048, 3000).
Bytes Package(size_t index) {
  return Slice(index * 1024, index * 1024 + 1024);
}

// A package number with the CRC of its four bytes: the head's tail and the confirmation.
Bytes Numbered(uint32_t number) {
  // Four big-endian bytes of the number, then WithCrc's check; after a one-byte tag this makes the
  // 9-byte head named in the short-head-write message.
  return WithCrc(BigEndian(number));
}
// The first of a headed package's three writes; the target must answer it with 'C' before data
// follows.
Bytes Head(uint32_t number) {
  return Join({{'H'}, Numbered(number)});
}
// The headed verdict that confirms exactly this package number; a bare 'O', another number or a
// bad CRC makes the host resend.
Bytes Confirmed(uint32_t number) {
  return Join({{'O'}, Numbered(number)});
}

// What the host writes for one package: its data, then its CRC.
Exchange PlainWrites(const Bytes& package) {
  // Two writes: the data, then its CRC as four big-endian bytes.
  return {package, BigEndian(Crc(package))};
}
Exchange HeadedWrites(uint32_t number, const Bytes& package) {
  // Three writes, head then data then CRC, so a headed package takes three script entries per
  // sending.
  return Cat({{Head(number)}, PlainWrites(package)});
}
// What the target answers to those writes.
Exchange PlainReplies(const Bytes& verdict) {
  // An empty reply to the data write and the verdict to the CRC write, matching PlainWrites entry
  // for entry.
  return {{}, verdict};
}
Exchange HeadedReplies(const Bytes& verdict) {
  // 'C' answers the head, nothing answers the data and the verdict answers the CRC.
  return {{'C'}, {}, verdict};
}

class TransferTest : public LineTest {
 protected:
  // Returns the transfer's result code; the line's records and the fixture's progress and cancel
  // counters stay for the test to check afterwards.
  int32_t Run(ReplyTarget& target, TransferFunction transfer, uint32_t version, int32_t length) {
    link_.SetProtocolVersion(version);
    Connect(target);
    return transfer(link_, kBlock.data(), length, RecordProgress, CancelOnCall);
  }
};

// --- the whole exchange of a block that every package gets through at once ---

struct WireCase {
  const char* name;
  TransferFunction transfer;
  uint32_t version;
  const char* command;
  bool headed;
  Bytes goAhead;
};

class TransferWire : public TransferTest, public testing::WithParamInterface<WireCase> {};

TEST_P(TransferWire, SendsEveryPackageOnceInItsForm) {
  const WireCase& c = GetParam();
  const Bytes packages[] = {Package(0), Package(1), Slice(2048, 3000)};
  // Reply 0 answers the command line: empty for transfer, and 'O' for transferraw, which waits for
  // that go-ahead before its first package.
  Exchange replies{c.goAhead};
  Exchange writes;
  for (uint32_t number = 0; number < 3; ++number) {
    const Bytes& package = packages[number];
    // Every package is confirmed at the first try, so the script holds exactly one reply set per
    // package.
    replies = Cat({replies, c.headed ? HeadedReplies(Confirmed(number)) : PlainReplies({'O'})});
    writes = Cat({writes, c.headed ? HeadedWrites(number, package) : PlainWrites(package)});
  }
  ReplyTarget target(replies);
  ExpectOutcome(Run(target, c.transfer, c.version, 3000), {RC_SUCCESS});

  // The host sends the command, then each write exactly once, with no resend.
  EXPECT_EQ(line_.HostBytes(), Join({Text(c.command), Flatten(writes)}));
  // Progress is reported after each package as a share of 3000 bytes: 1024 gives 34, 2048 gives
  // 68, and the end gives 100.
  EXPECT_EQ(progressSeen, (std::vector<int32_t>{34, 68, 100}));
  // Every reply is already queued, so no read waits a poll. The 100 ms of sleep is the same for
  // every form and version here, and the cancel check runs once per package.
  EXPECT_EQ(line_.Polls(), 0u);
  EXPECT_EQ(line_.SleptMs(), 100u);
  EXPECT_EQ(cancelCalls, 3);
}

// Transfer picks its form by version: plain at 16 and 31, headed at 32 and 33. TransferPlain and
// TransferHeaded force a form whatever the version, and TransferRaw sends plain packages at either
// version.
INSTANTIATE_TEST_SUITE_P(
    Forms, TransferWire,
    testing::Values(
        WireCase{"Version16IsPlain", Transfer, 16, "transfer 3000\r", false, {}},
        WireCase{"Version31IsPlain", Transfer, 31, "transfer 3000\r", false, {}},
        WireCase{"Version32IsHeaded", Transfer, 32, "transfer 3000\r", true, {}},
        WireCase{"Version33IsHeaded", Transfer, 33, "transfer 3000\r", true, {}},
        WireCase{"PlainWhateverVersion", TransferPlain, 33, "transfer 3000\r", false, {}},
        WireCase{"HeadedWhateverVersion", TransferHeaded, 16, "transfer 3000\r", true, {}},
        WireCase{"RawAtVersion16", TransferRaw, 16, "transferraw 3000\r", false, {'O'}},
        WireCase{"RawAtVersion33", TransferRaw, 33, "transferraw 3000\r", false, {'O'}}),
    [](const testing::TestParamInfo<WireCase>& row) { return row.param.name; });

// --- resends, failures and their records ---

struct OutcomeCase {
  const char* name;
  TransferFunction transfer;
  // Defaults describe a single 1024-byte package at version 32 that succeeds with no poll and one
  // cancel check; each case overrides only what differs.
  uint32_t version = 32;
  int32_t length = 1024;
  Exchange replies{};
  Exchange writes{};  // the host's writes after the command line
  Outcome outcome{RC_SUCCESS};
  // A wait that times out spends its whole budget, so the count shows which wait failed: 100 for
  // the command echo or a short confirmation, 1000 for a raw go-ahead or a head's 'C', and 10000
  // for a verdict.
  uint64_t polls = 0;
  std::vector<int32_t> progress{};
  int32_t cancelCalls = 1;
  int32_t cancelOnCall = 0;
  bool echo = true;
  // Index of the target reply after which every host write fails; SIZE_MAX never refuses.
  size_t refuseWritesAfterReply = SIZE_MAX;
};

class TransferOutcome : public TransferTest, public testing::WithParamInterface<OutcomeCase> {};

TEST_P(TransferOutcome, EndsAsExpected) {
  const OutcomeCase& c = GetParam();
  ReplyTarget target(c.replies);
  target.SetEcho(c.echo);
  target.RefuseWritesAfterReply(c.refuseWritesAfterReply);
  cancelOnCall = c.cancelOnCall;

  // Writes() holds only the writes the target received, so a refused write never appears in
  // c.writes.
  ExpectOutcome(Run(target, c.transfer, c.version, c.length), c.outcome);
  EXPECT_EQ(target.Writes(), c.writes);
  EXPECT_EQ(line_.Polls(), c.polls);
  EXPECT_EQ(progressSeen, c.progress);
  EXPECT_EQ(cancelCalls, c.cancelCalls);
}

// The refused-CRC message differs between the plain and raw forms and must match exactly, trailing
// blanks included; the headed form shares the plain text.
const Outcome kPlainCrcShort{RC_SEND_DATA_ERROR, OP_TRANSFER, STEP_SEND_DATA,
                             "Send crc of data package  "};
const Outcome kRawCrcShort{RC_SEND_DATA_ERROR, OP_TRANSFERRAW, STEP_SEND_DATA,
                           "Send CRC of data package"};

// Plain cases at version 16. Reply 0 is empty, each sending is a data write plus a CRC write, and
// 'E' asks for one resend. A second 'E' ends with retries exhausted and leaves the scripted 'O'
// unused. A cancel check comes before each sending, so canceling at call 2 stops after the first
// package at 50 percent. Refusing writes after reply 0 fails the data write; refusing after reply
// 1 fails the CRC write.
std::vector<OutcomeCase> PlainCases() {
  const Bytes p0 = Package(0);
  return {
      {.name = "PlainEmptyBlockSendsOnlyTheCommand",
       .transfer = Transfer,
       .version = 16,
       .length = 0,
       .cancelCalls = 0},
      {.name = "PlainResendsAfterE",
       .transfer = Transfer,
       .version = 16,
       .replies = Cat({{{}}, PlainReplies({'E'}), PlainReplies({'O'})}),
       .writes = Cat({PlainWrites(p0), PlainWrites(p0)}),
       .progress = {100},
       .cancelCalls = 2},
      {.name = "PlainGivesUpAfterTwoSendings",
       .transfer = Transfer,
       .version = 16,
       .replies = Cat({{{}}, PlainReplies({'E'}), PlainReplies({'E'}), PlainReplies({'O'})}),
       .writes = Cat({PlainWrites(p0), PlainWrites(p0)}),
       .outcome = {RC_RETRIES_EXHAUSTED, OP_TRANSFER, STEP_SEND_DATA},
       .cancelCalls = 2},
      {.name = "PlainNoVerdict",
       .transfer = Transfer,
       .version = 16,
       .replies = {{}},
       .writes = PlainWrites(p0),
       .outcome = {RC_READ_TIMEOUT, OP_TRANSFER, STEP_READ_RESULT},
       .polls = 10000},
      {.name = "PlainUnrecognisedVerdict",
       .transfer = Transfer,
       .version = 16,
       .replies = Cat({{{}}, PlainReplies({'C'})}),
       .writes = PlainWrites(p0),
       .outcome = {RC_TARGET_REPLY_UNRECOGNIZED, OP_TRANSFER, STEP_CHECK_RESULT}},
      {.name = "PlainCanceledBeforeAnything",
       .transfer = Transfer,
       .version = 16,
       .outcome = {RC_USER_CANCELED, OP_TRANSFER, STEP_USER_OPERATE},
       .cancelOnCall = 1},
      {.name = "PlainCanceledAtTheSecondPackage",
       .transfer = Transfer,
       .version = 16,
       .length = 2048,
       .replies = Cat({{{}}, PlainReplies({'O'})}),
       .writes = PlainWrites(p0),
       .outcome = {RC_USER_CANCELED, OP_TRANSFER, STEP_USER_OPERATE},
       .progress = {50},
       .cancelCalls = 2,
       .cancelOnCall = 2},
      {.name = "PlainShortDataWrite",
       .transfer = Transfer,
       .version = 16,
       .outcome = {RC_SEND_DATA_ERROR, OP_TRANSFER, STEP_SEND_DATA, "Send one package data"},
       .refuseWritesAfterReply = 0},
      {.name = "PlainShortCrcWrite",
       .transfer = Transfer,
       .version = 16,
       .writes = {p0},
       .outcome = kPlainCrcShort,
       .refuseWritesAfterReply = 1},
      {.name = "PlainCommandNotEchoed",
       .transfer = Transfer,
       .version = 16,
       .outcome = {RC_SEND_COMMAND_ERROR, OP_TRANSFER, STEP_SEND_COMMAND},
       .polls = 100,
       .cancelCalls = 0,
       .echo = false},
  };
}

// Raw cases wait for 'O' as the go-ahead, even for an empty block. No go-ahead times out after
// 1000 polls, and any other byte ends as a target error before any cancel check. After the
// go-ahead, resends, verdicts and short writes follow the plain form under OP_TRANSFERRAW.
std::vector<OutcomeCase> RawCases() {
  const Bytes p0 = Package(0);
  return {
      {.name = "RawEmptyBlockStillWaitsForTheGoAhead",
       .transfer = TransferRaw,
       .length = 0,
       .replies = {{'O'}},
       .cancelCalls = 0},
      {.name = "RawEmptyBlockWithoutGoAhead",
       .transfer = TransferRaw,
       .length = 0,
       .outcome = {RC_READ_TIMEOUT, OP_TRANSFERRAW, STEP_READ_RESULT},
       .polls = 1000,
       .cancelCalls = 0},
      {.name = "RawGoAheadNotO",
       .transfer = TransferRaw,
       .replies = {{'E'}},
       .outcome = {RC_TARGET_ERROR, OP_TRANSFERRAW, STEP_CHECK_RESULT},
       .cancelCalls = 0},
      {.name = "RawResendsAfterE",
       .transfer = TransferRaw,
       .replies = Cat({{{'O'}}, PlainReplies({'E'}), PlainReplies({'O'})}),
       .writes = Cat({PlainWrites(p0), PlainWrites(p0)}),
       .progress = {100},
       .cancelCalls = 2},
      {.name = "RawGivesUpAfterTwoSendings",
       .transfer = TransferRaw,
       .replies = Cat({{{'O'}}, PlainReplies({'E'}), PlainReplies({'E'})}),
       .writes = Cat({PlainWrites(p0), PlainWrites(p0)}),
       .outcome = {RC_RETRIES_EXHAUSTED, OP_TRANSFERRAW, STEP_SEND_DATA},
       .cancelCalls = 2},
      {.name = "RawNoVerdict",
       .transfer = TransferRaw,
       .replies = {{'O'}},
       .writes = PlainWrites(p0),
       .outcome = {RC_READ_TIMEOUT, OP_TRANSFERRAW, STEP_READ_RESULT},
       .polls = 10000},
      {.name = "RawUnrecognisedVerdict",
       .transfer = TransferRaw,
       .replies = Cat({{{'O'}}, PlainReplies({'X'})}),
       .writes = PlainWrites(p0),
       .outcome = {RC_TARGET_REPLY_UNRECOGNIZED, OP_TRANSFERRAW, STEP_CHECK_RESULT}},
      {.name = "RawCanceled",
       .transfer = TransferRaw,
       .replies = {{'O'}},
       .outcome = {RC_USER_CANCELED, OP_TRANSFERRAW, STEP_USER_OPERATE},
       .cancelOnCall = 1},
      {.name = "RawShortDataWrite",
       .transfer = TransferRaw,
       .replies = {{'O'}},
       .outcome = {RC_SEND_DATA_ERROR, OP_TRANSFERRAW, STEP_SEND_DATA, "Send one package data"},
       .refuseWritesAfterReply = 0},
      {.name = "RawShortCrcWrite",
       .transfer = TransferRaw,
       .replies = {{'O'}},
       .writes = {p0},
       .outcome = kRawCrcShort,
       .refuseWritesAfterReply = 1},
      {.name = "RawCommandNotEchoed",
       .transfer = TransferRaw,
       .outcome = {RC_SEND_COMMAND_ERROR, OP_TRANSFERRAW, STEP_SEND_COMMAND},
       .polls = 100,
       .cancelCalls = 0,
       .echo = false},
  };
}

// Headed cases at the default version 32. A head that gets nothing within 1000 polls, or gets a
// byte other than 'C', is sent again. So is a package whose confirmation is short, carries a bad
// CRC or names another number. A resend keeps its number and the next package counts on from it.
// Each attempt costs one cancel check, and two failed attempts end with retries exhausted.
std::vector<OutcomeCase> HeadedCases() {
  const Bytes p0 = Package(0);
  // The confirmation of number 0 with the lowest bit of its CRC flipped, so only the check fails.
  const Bytes badCrc = Join({{'O'}, BigEndian(0), BigEndian(Crc(BigEndian(0)) ^ 1)});
  return {
      {.name = "HeadedEmptyBlockSendsOnlyTheCommand",
       .transfer = Transfer,
       .length = 0,
       .cancelCalls = 0},
      {.name = "HeadedResendKeepsItsNumberAndTheNextOneCountsOn",
       .transfer = Transfer,
       .length = 2048,
       .replies = Cat(
           {{{}}, HeadedReplies({'E'}), HeadedReplies(Confirmed(0)), HeadedReplies(Confirmed(1))}),
       .writes = Cat({HeadedWrites(0, p0), HeadedWrites(0, p0), HeadedWrites(1, Package(1))}),
       .progress = {50, 100},
       .cancelCalls = 3},
      {.name = "HeadedUnansweredHeadIsSentAgain",
       .transfer = Transfer,
       .replies = Cat({{{}}, {{}}, HeadedReplies(Confirmed(0))}),
       .writes = Cat({{Head(0)}, HeadedWrites(0, p0)}),
       .polls = 1000,
       .progress = {100},
       .cancelCalls = 2},
      {.name = "HeadedHeadAnsweredOtherThanCIsSentAgain",
       .transfer = Transfer,
       .replies = Cat({{{}}, {{'O'}}, HeadedReplies(Confirmed(0))}),
       .writes = Cat({{Head(0)}, HeadedWrites(0, p0)}),
       .progress = {100},
       .cancelCalls = 2},
      {.name = "HeadedConfirmationWithBadCrcSendsThePackageAgain",
       .transfer = Transfer,
       .replies = Cat({{{}}, HeadedReplies(badCrc), HeadedReplies(Confirmed(0))}),
       .writes = Cat({HeadedWrites(0, p0), HeadedWrites(0, p0)}),
       .progress = {100},
       .cancelCalls = 2},
      {.name = "HeadedConfirmationOfAnotherNumberSendsThePackageAgain",
       .transfer = Transfer,
       .replies = Cat({{{}}, HeadedReplies(Confirmed(1)), HeadedReplies(Confirmed(0))}),
       .writes = Cat({HeadedWrites(0, p0), HeadedWrites(0, p0)}),
       .progress = {100},
       .cancelCalls = 2},
      {.name = "HeadedMissingConfirmationSendsThePackageAgain",
       .transfer = Transfer,
       .replies = Cat({{{}}, HeadedReplies({'O'}), HeadedReplies(Confirmed(0))}),
       .writes = Cat({HeadedWrites(0, p0), HeadedWrites(0, p0)}),
       .polls = 100,
       .progress = {100},
       .cancelCalls = 2},
      {.name = "HeadedGivesUpAfterTwoUnansweredHeads",
       .transfer = Transfer,
       .replies = {{}},
       .writes = {Head(0), Head(0)},
       .outcome = {RC_RETRIES_EXHAUSTED, OP_TRANSFER, STEP_SEND_DATA},
       .polls = 2000,
       .cancelCalls = 2},
      {.name = "HeadedGivesUpAfterTwoBadConfirmations",
       .transfer = Transfer,
       .replies = Cat({{{}}, HeadedReplies(badCrc), HeadedReplies(badCrc)}),
       .writes = Cat({HeadedWrites(0, p0), HeadedWrites(0, p0)}),
       .outcome = {RC_RETRIES_EXHAUSTED, OP_TRANSFER, STEP_SEND_DATA},
       .cancelCalls = 2},
      {.name = "HeadedNoVerdict",
       .transfer = Transfer,
       .replies = {{}, {'C'}},
       .writes = HeadedWrites(0, p0),
       .outcome = {RC_READ_TIMEOUT, OP_TRANSFER, STEP_READ_RESULT},
       .polls = 10000},
      {.name = "HeadedVerdictCIsUnrecognised",
       .transfer = Transfer,
       .replies = Cat({{{}}, HeadedReplies({'C'})}),
       .writes = HeadedWrites(0, p0),
       .outcome = {RC_TARGET_REPLY_UNRECOGNIZED, OP_TRANSFER, STEP_CHECK_RESULT}},
      {.name = "HeadedCanceled",
       .transfer = Transfer,
       .outcome = {RC_USER_CANCELED, OP_TRANSFER, STEP_USER_OPERATE},
       .cancelOnCall = 1},
      {.name = "HeadedShortHeadWrite",
       .transfer = Transfer,
       .outcome = {RC_SEND_DATA_ERROR, OP_TRANSFER, STEP_SEND_DATA, "Send 9B package head"},
       .refuseWritesAfterReply = 0},
      {.name = "HeadedShortDataWrite",
       .transfer = Transfer,
       .replies = {{}, {'C'}},
       .writes = {Head(0)},
       .outcome = {RC_SEND_DATA_ERROR, OP_TRANSFER, STEP_SEND_DATA, "Send one package data"},
       .refuseWritesAfterReply = 1},
      {.name = "HeadedShortCrcWrite",
       .transfer = Transfer,
       .replies = {{}, {'C'}},
       .writes = {Head(0), p0},
       .outcome = kPlainCrcShort,
       .refuseWritesAfterReply = 2},
      {.name = "HeadedCommandNotEchoed",
       .transfer = Transfer,
       .outcome = {RC_SEND_COMMAND_ERROR, OP_TRANSFER, STEP_SEND_COMMAND},
       .polls = 100,
       .cancelCalls = 0,
       .echo = false},
  };
}

// The table's name field becomes the gtest case name, so names must stay unique within each suite.
std::string CaseName(const testing::TestParamInfo<OutcomeCase>& row) {
  return row.param.name;
}

INSTANTIATE_TEST_SUITE_P(Plain, TransferOutcome, testing::ValuesIn(PlainCases()), CaseName);
INSTANTIATE_TEST_SUITE_P(Raw, TransferOutcome, testing::ValuesIn(RawCases()), CaseName);
INSTANTIATE_TEST_SUITE_P(Headed, TransferOutcome, testing::ValuesIn(HeadedCases()), CaseName);

}  // namespace
}  // namespace protocol_test
