/*
 * Checks Dump against a scripted target in two forms: version 16 uses the plain form, where the
 * host answers the total with 'O' and then reads the data and one CRC, and versions 32 and 33 use
 * the packet form, where each cycle of 'H', an optional 'G' and a return head brings one numbered
 * package. DumpTest runs Dump into the first kBufferSize bytes of a larger buffer whose tail is a
 * guard that must stay kUntouched. It also presets the length to kLengthBefore, so a test can see
 * whether Dump wrote it. The helpers build the target's replies and the host's expected writes
 * cycle by cycle, and the DumpCase tables change one reply, write refusal or cancel point at a
 * time.
 */
#include "protocol/dump.h"

#include <gtest/gtest.h>

#include <string>

#include "line_fixture.h"
#include "reply_target.h"

namespace protocol_test {
namespace {

using protocol_test::PrintTo;

// Four packages of 1024 bytes, and the only part of storage_ that Dump is given.
constexpr size_t kBufferSize = 4096;
// Bytes past the span handed to Dump; any change here means Dump wrote beyond its buffer.
constexpr size_t kGuardSize = 64;
// Fill for every byte Dump should leave alone, so that stray and missing writes both show.
constexpr uint8_t kUntouched = 0xAA;
// Dump keeps this value when it fails before reading a total, as the NotEchoed and NoTotal rows
// expect; a refused total still replaces it.
constexpr int32_t kLengthBefore = 12345;

// One pattern for the whole buffer, so Data(n * 1024, ...) is exactly what package n must leave at
// its own offset, and a package placed by the wrong number shows.
const Bytes kData = Pattern(kBufferSize, 9);

// Slice [from, to) of kData, addressed by the buffer offsets where the bytes belong.
Bytes Data(size_t from, size_t to) {
  return {kData.begin() + static_cast<ptrdiff_t>(from), kData.begin() + static_cast<ptrdiff_t>(to)};
}
// What a blank package leaves behind: the tests expect 0xFF over its whole length.
Bytes Ones(size_t count) {
  return Bytes(count, 0xFF);
}

// A head field's CRC: over its four bytes least significant first, sent most significant first.
Bytes FieldCrc(uint32_t value) {
  // For example, 1024 (0x400) is fed to the CRC as 00 04 00 00.
  const Bytes reversed{static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                       static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
  return BigEndian(Crc(reversed));
}

Bytes HeadFields(uint32_t version, uint32_t number, uint32_t length) {
  // Package number first, then package length, each as four big-endian bytes.
  const Bytes fields = Join({BigEndian(number), BigEndian(length)});
  // Only from version 33 does the head carry a CRC for each field, the number's CRC first.
  return version >= 33 ? Join({fields, FieldCrc(number), FieldCrc(length)}) : fields;
}

// Twelve bytes. A body equal to these, even one that arrives as data with a valid CRC, makes the
// package read as 0xFF fill of the head's length.
const Bytes kBlankBody = Join({Text("BLANKPCK"), {0x8F, 0xA5, 0x14, 0x70}});

// The target's replies to one cycle of the host: 'H', then 'G' from version 33, then the
// return packet head.
Exchange Cycle(uint32_t version, uint32_t number, uint32_t length, const Bytes& body) {
  // From version 33 the head (answering 'H'), the body (answering 'G') and the empty reply to the
  // return head are three separate replies.
  if (version >= 33) {
    return {HeadFields(version, number, length), body, {}};
  }
  // Before version 33 the head and the body arrive as one reply to 'H'.
  return {Join({HeadFields(version, number, length), body}), {}};
}
Exchange DataCycle(uint32_t version, uint32_t number, const Bytes& data) {
  // The body is the data plus its CRC, and the head's length is the data's size without the CRC.
  return Cycle(version, number, static_cast<uint32_t>(data.size()), WithCrc(data));
}
Exchange BlankCycle(uint32_t version, uint32_t number, uint32_t length) {
  // Any length works here, including lengths shorter than the twelve-byte marker.
  return Cycle(version, number, length, kBlankBody);
}

Bytes ReturnHead(uint8_t status, uint32_t number) {
  // Status first: 'O' where the package is taken and 'E' where the rows then resend it. The number
  // follows, and the CRC covers both.
  return WithCrc(Join({{status}, BigEndian(number)}));
}
// The host's writes in one cycle.
Exchange CycleWrites(uint32_t version, uint8_t status, uint32_t number) {
  // At version 33 the host confirms a good head with 'G' before the body comes; earlier versions
  // go straight from 'H' to the return head.
  if (version >= 33) {
    return {{'H'}, {'G'}, ReturnHead(status, number)};
  }
  return {{'H'}, ReturnHead(status, number)};
}

class DumpTest : public LineTest {
 protected:
  // The version is set before connecting because it selects the plain or packet form. The span
  // stops at kBufferSize, which keeps the guard outside what Dump may fill.
  int32_t Run(ReplyTarget& target, uint32_t version, uint32_t address = 0, uint32_t count = 0) {
    link_.SetProtocolVersion(version);
    Connect(target);
    return Dump(link_, std::span(storage_).first(kBufferSize), length_, RecordProgress,
                CancelOnCall, address, count);
  }
  Bytes Contents(size_t size) const { return {storage_.begin(), storage_.begin() + size}; }
  // Run after every test: a single byte written past kBufferSize fails this check.
  void ExpectGuardIntact() const {
    EXPECT_EQ(Bytes(storage_.begin() + kBufferSize, storage_.end()), Bytes(kGuardSize, kUntouched));
  }

  Bytes storage_ = Bytes(kBufferSize + kGuardSize, kUntouched);
  int32_t length_ = kLengthBefore;
};

// The call passes address 5 and count 6, yet the plain form sends a bare "dump\r", followed only
// by the 'O' that answers the total.
TEST_F(DumpTest, PlainFormReadsByteByByteAndReportsEvery1024) {
  const Bytes data = Data(0, 2500);
  ReplyTarget target({BigEndian(2500), WithCrc(data)});
  ExpectOutcome(Run(target, 16, 5, 6), {RC_SUCCESS});

  EXPECT_EQ(line_.HostBytes(), Text("dump\rO"));
  EXPECT_EQ(length_, 2500);
  EXPECT_EQ(Contents(2500), data);
  // The byte right after the total stays untouched: nothing is written beyond 2500.
  EXPECT_EQ(storage_[2500], kUntouched);
  // Progress is reported at the start of each 1024-byte stretch and at the end; 41 and 81 equal
  // 1025*100/2500 and 2049*100/2500 truncated.
  EXPECT_EQ(progressSeen, (std::vector<int32_t>{0, 41, 81, 100}));
  EXPECT_EQ(line_.Polls(), 0u);
  // A single 100 ms sleep in the whole plain exchange.
  EXPECT_EQ(line_.SleptMs(), 100u);
  // Cancel is asked once for each data byte and nowhere else in the plain form.
  EXPECT_EQ(cancelCalls, 2500);
  ExpectGuardIntact();
}

// Versions 32 and 33 share this test; they differ only in the field CRCs and the 'G' write.
class DumpPacketWire : public DumpTest, public testing::WithParamInterface<uint32_t> {};

TEST_P(DumpPacketWire, PlacesPackagesByNumberInAnyOrder) {
  const uint32_t version = GetParam();
  // A total of 3000 with packages 2, 1 and 0 in that order. Package 2 carries only 952 bytes
  // because the total ends at 3000, and package 1 is blank.
  ReplyTarget target(Cat({{BigEndian(3000)},
                          DataCycle(version, 2, Data(2048, 3000)),
                          BlankCycle(version, 1, 1024),
                          DataCycle(version, 0, Data(0, 1024))}));
  ExpectOutcome(Run(target, version, 4096, 3000), {RC_SUCCESS});

  EXPECT_EQ(target.Writes(), Cat({CycleWrites(version, 'O', 2), CycleWrites(version, 'O', 1),
                                  CycleWrites(version, 'O', 0)}));
  // The packet form puts address and count in the command line, and every later host byte is one
  // of the expected cycle writes.
  EXPECT_EQ(line_.HostBytes(), Join({Text("dump 4096 3000\r"), Flatten(target.Writes())}));
  EXPECT_EQ(length_, 3000);
  EXPECT_EQ(Contents(kBufferSize),
            Join({Data(0, 1024), Ones(1024), Data(2048, 3000), Bytes(1096, kUntouched)}));
  // Progress is bytes received over the total: 952 gives 31, 1976 gives 65, and 3000 gives 100.
  EXPECT_EQ(progressSeen, (std::vector<int32_t>{31, 65, 100}));
  EXPECT_EQ(line_.Polls(), 0u);
  ExpectGuardIntact();
}

INSTANTIATE_TEST_SUITE_P(Versions, DumpPacketWire, testing::Values(32u, 33u));

// One table row: the target's replies plus every observable result. The defaults describe a
// successful version 32 dump of 1024 bytes with no cancel and no refused write.
struct DumpCase {
  const char* name;
  uint32_t version = 32;
  Exchange replies{};
  Exchange writes{};  // the host's writes after the command line
  Outcome outcome{RC_SUCCESS};
  int32_t length = 1024;
  uint64_t polls = 0;
  // Every value passed to the progress callback, in order.
  std::vector<int32_t> progress{};
  Bytes contents{};  // the start of the buffer afterwards
  // The CancelOnCall question that answers 1; 0 never cancels.
  int32_t cancelOnCall = 0;
  // False makes the target stay silent on the command line, which the rows expect to fail after
  // 100 polls.
  bool echo = true;
  // Index of the reply after which the target refuses the host's writes; 0 refuses the write that
  // answers the total, and SIZE_MAX never refuses.
  size_t refuseWritesAfterReply = SIZE_MAX;
};

class DumpOutcome : public DumpTest, public testing::WithParamInterface<DumpCase> {};

TEST_P(DumpOutcome, EndsAsExpected) {
  const DumpCase& c = GetParam();
  // The reply list is consumed in order, one entry per host write that the target answers.
  ReplyTarget target(c.replies);
  target.SetEcho(c.echo);
  target.RefuseWritesAfterReply(c.refuseWritesAfterReply);
  cancelOnCall = c.cancelOnCall;

  ExpectOutcome(Run(target, c.version), c.outcome);
  EXPECT_EQ(target.Writes(), c.writes);
  EXPECT_EQ(length_, c.length);
  EXPECT_EQ(line_.Polls(), c.polls);
  EXPECT_EQ(progressSeen, c.progress);
  // Only the buffer prefix a row names is compared; the guard is checked separately for every row.
  EXPECT_EQ(Contents(c.contents.size()), c.contents);
  ExpectGuardIntact();
}

std::string CaseName(const testing::TestParamInfo<DumpCase>& row) {
  return row.param.name;
}

// Shared outcomes; the remark names which read or write of Dump failed.
const Outcome kTotalMissing{RC_READ_TIMEOUT, OP_DUMP, STEP_READ_DATA, "Read dump buffer length"};
const Outcome kTotalRefused{RC_DUMP_LENGTH_ERROR, OP_DUMP, STEP_CHECK_RESULT,
                            "Read dump buffer length"};
// The command line was not echoed, so Dump stops before reading any total.
const Outcome kNotEchoed{RC_SEND_COMMAND_ERROR, OP_DUMP, STEP_SEND_COMMAND};
const Outcome kCanceled{RC_USER_CANCELED, OP_DUMP, STEP_USER_OPERATE};
const Outcome kHeadFlagUnsent{RC_SEND_DATA_ERROR, OP_DUMP, STEP_SEND_DATA,
                              "Send packet head flag 'H' "};
const Outcome kPackageLength{RC_DUMP_LENGTH_ERROR, OP_DUMP, STEP_CHECK_RESULT,
                             "Package length error"};

// Plain-form rows: CRC handling, empty and exactly full totals, refused totals, a refused write,
// short data and a cancel.
std::vector<DumpCase> PlainCases() {
  // 2500 bytes leave the last stretch short. MissingCrc still succeeds after its CRC read waits
  // 1000 polls, while DataCutShort fails after 100. CanceledMidway stops on the 1500th question
  // with 1499 bytes stored. Refused totals of -1 and 4097 still reach the length, and the 'O' is
  // never sent.
  const Bytes data = Data(0, 2500);
  return {
      {.name = "MissingCrcLeavesTheDataUnchecked",
       .version = 16,
       .replies = {BigEndian(2500), data},
       .writes = {{'O'}},
       .length = 2500,
       .polls = 1000,
       .progress = {0, 41, 81, 100},
       .contents = data},
      {.name = "CrcMismatch",
       .version = 16,
       .replies = {BigEndian(2500), Join({data, BigEndian(Crc(data) ^ 1)})},
       .writes = {{'O'}},
       .outcome = {RC_READ_DATA_ERROR, OP_DUMP, STEP_CHECK_CRC},
       .length = 2500,
       .progress = {0, 41, 81, 100}},
      {.name = "EmptyDump",
       .version = 16,
       .replies = {BigEndian(0), WithCrc({})},
       .writes = {{'O'}},
       .length = 0},
      {.name = "TotalFillingTheBuffer",
       .version = 16,
       .replies = {BigEndian(kBufferSize), WithCrc(kData)},
       .writes = {{'O'}},
       .length = kBufferSize,
       .progress = {0, 25, 50, 75, 100},
       .contents = kData},
      {.name = "PlainNotEchoed",
       .version = 16,
       .outcome = kNotEchoed,
       .length = kLengthBefore,
       .polls = 100,
       .echo = false},
      {.name = "PlainNoTotal",
       .version = 16,
       .outcome = kTotalMissing,
       .length = kLengthBefore,
       .polls = 1000},
      {.name = "PlainNegativeTotalIsRefusedBeforeTheAnswer",
       .version = 16,
       .replies = {BigEndian(0xFFFFFFFF)},
       .outcome = kTotalRefused,
       .length = -1},
      {.name = "PlainTotalBeyondTheBufferIsRefusedBeforeTheAnswer",
       .version = 16,
       .replies = {Join({BigEndian(kBufferSize + 1), Bytes(kBufferSize + 1, 0)})},
       .outcome = kTotalRefused,
       .length = kBufferSize + 1,
       .contents = Bytes(kBufferSize, kUntouched)},
      {.name = "AnswerNotWritten",
       .version = 16,
       .replies = {BigEndian(2500)},
       .outcome = {RC_SEND_DATA_ERROR, OP_DUMP, STEP_SEND_DATA, "Send answer error"},
       .length = 2500,
       .refuseWritesAfterReply = 0},
      {.name = "DataCutShort",
       .version = 16,
       .replies = {BigEndian(2500), Data(0, 2000)},
       .writes = {{'O'}},
       .outcome = {RC_READ_TIMEOUT, OP_DUMP, STEP_READ_DATA, "Read dump data error"},
       .length = 2500,
       .polls = 100,
       .progress = {0, 41}},
      {.name = "PlainCanceledMidway",
       .version = 16,
       .replies = {BigEndian(2500), WithCrc(data)},
       .writes = {{'O'}},
       .outcome = kCanceled,
       .length = 2500,
       .progress = {0, 41},
       .contents = Data(0, 1499),
       .cancelOnCall = 1500},
  };
}

// Packet rows run at version 32 unless marked. A resent package counts once (progress 50, 50,
// 100). Rejected bodies get 'E' and are then resent. A bad head at version 33 is answered with a
// second 'H' before the next cycle. Head faults that end the dump write no return head.
std::vector<DumpCase> PacketCases() {
  // Package 0's data. A package 3 taken while the total is 1024 adds no progress (0 is reported),
  // and package 0's 1024 bytes are all stored even when the total is 1000.
  const Bytes first = Data(0, 1024);
  // Package 1's data. A length over 1024 is refused before 'G' and before the buffer is touched,
  // and so is a data package under twelve bytes, although a blank package of 5 bytes is accepted.
  const Bytes second = Data(1024, 2048);
  // The head of package 0, but with the number CRC computed over 1, so the version 33 head check
  // fails.
  const Bytes badHead = Join({BigEndian(0), BigEndian(1024), FieldCrc(1), FieldCrc(1024)});
  // The length CRC is computed over 1023 while the head says 1024. Missing body bytes cost 1000
  // polls and a cut body 5000 before the host answers 'E'.
  const Bytes badLengthCrc = Join({BigEndian(0), BigEndian(1024), FieldCrc(0), FieldCrc(1023)});
  return {
      {.name = "ZeroTotalEndsAtOnce", .replies = {BigEndian(0)}, .length = 0},
      {.name = "ResentPackageCountsOnceAndTheDumpWaitsForTheRest",
       .replies = Cat({{BigEndian(2048)},
                       DataCycle(32, 0, first),
                       DataCycle(32, 0, first),
                       DataCycle(32, 1, second)}),
       .writes = Cat({CycleWrites(32, 'O', 0), CycleWrites(32, 'O', 0), CycleWrites(32, 'O', 1)}),
       .length = 2048,
       .progress = {50, 50, 100},
       .contents = Join({first, second})},
      {.name = "HeadWithBadNumberCrcIsAnsweredWithTwoH",
       .version = 33,
       .replies = Cat({{BigEndian(1024)}, {badHead}, {{}}, DataCycle(33, 0, first)}),
       .writes = Cat({{{'H'}, {'H'}}, CycleWrites(33, 'O', 0)}),
       .progress = {100},
       .contents = first},
      {.name = "HeadWithBadLengthCrcIsAnsweredWithTwoH",
       .version = 33,
       .replies = Cat({{BigEndian(1024)}, {badLengthCrc}, {{}}, BlankCycle(33, 0, 1024)}),
       .writes = Cat({{{'H'}, {'H'}}, CycleWrites(33, 'O', 0)}),
       .progress = {100},
       .contents = Ones(1024)},
      {.name = "BlankMarkerWithWrongCrcIsRejected",
       .replies = Cat({{BigEndian(1024)},
                       Cycle(32, 0, 1024, Join({Text("BLANKPCK"), {0x8F, 0xA5, 0x14, 0x71}})),
                       BlankCycle(32, 0, 1024)}),
       .writes = Cat({CycleWrites(32, 'E', 0), CycleWrites(32, 'O', 0)}),
       .progress = {100},
       .contents = Ones(1024)},
      {.name = "DataStartingWithTheBlankMarkerAndItsCrcReadsAsBlank",
       .replies = Cat({{BigEndian(1024)}, DataCycle(32, 0, Join({kBlankBody, Data(12, 1024)}))}),
       .writes = CycleWrites(32, 'O', 0),
       .progress = {100},
       .contents = Ones(1024)},
      {.name = "BlankPackageMayBeShorterThanTwelve",
       .replies = Cat({{BigEndian(5)}, BlankCycle(32, 0, 5)}),
       .writes = CycleWrites(32, 'O', 0),
       .length = 5,
       .progress = {100},
       .contents = Join({Ones(5), {kUntouched}})},
      {.name = "LastPackageMayEndAtTheBuffersEnd",
       .replies = Cat({{BigEndian(kBufferSize)},
                       BlankCycle(32, 3, 1024),
                       BlankCycle(32, 0, 1024),
                       BlankCycle(32, 1, 1024),
                       BlankCycle(32, 2, 1024)}),
       .writes = Cat({CycleWrites(32, 'O', 3), CycleWrites(32, 'O', 0), CycleWrites(32, 'O', 1),
                      CycleWrites(32, 'O', 2)}),
       .length = kBufferSize,
       .progress = {25, 50, 75, 100},
       .contents = Ones(kBufferSize)},
      // Data the file will not hold can not stand in for data it will: the dump goes on
      // until every byte up to the total has arrived.
      {.name = "PackagePastTheTotalDoesNotCountTowardIt",
       .replies = Cat({{BigEndian(1024)}, BlankCycle(32, 3, 1024), DataCycle(32, 0, first)}),
       .writes = Cat({CycleWrites(32, 'O', 3), CycleWrites(32, 'O', 0)}),
       .progress = {0, 100},
       .contents = first},
      {.name = "LastPackageMayReachPastTheTotal",
       .replies = Cat({{BigEndian(1000)}, DataCycle(32, 0, first)}),
       .writes = CycleWrites(32, 'O', 0),
       .length = 1000,
       .progress = {100},
       .contents = first},
      {.name = "BadDataCrcIsRejected",
       .replies = Cat({{BigEndian(1024)},
                       Cycle(32, 0, 1024, Join({first, BigEndian(Crc(first) ^ 1)})),
                       DataCycle(32, 0, first)}),
       .writes = Cat({CycleWrites(32, 'E', 0), CycleWrites(32, 'O', 0)}),
       .progress = {100},
       .contents = first},
      {.name = "BodyStartMissingIsRejected",
       .replies = Cat({{BigEndian(1024)}, Cycle(32, 0, 1024, Data(0, 5)), DataCycle(32, 0, first)}),
       .writes = Cat({CycleWrites(32, 'E', 0), CycleWrites(32, 'O', 0)}),
       .polls = 1000,
       .progress = {100},
       .contents = first},
      {.name = "BodyCutShortIsRejected",
       .replies =
           Cat({{BigEndian(1024)}, Cycle(32, 0, 1024, Data(0, 500)), DataCycle(32, 0, first)}),
       .writes = Cat({CycleWrites(32, 'E', 0), CycleWrites(32, 'O', 0)}),
       .polls = 5000,
       .progress = {100},
       .contents = first},
      {.name = "BodyCrcMissingIsRejected",
       .replies = Cat({{BigEndian(1024)}, Cycle(32, 0, 1024, first), DataCycle(32, 0, first)}),
       .writes = Cat({CycleWrites(32, 'E', 0), CycleWrites(32, 'O', 0)}),
       .polls = 1000,
       .progress = {100},
       .contents = first},
      {.name = "PacketNotEchoed",
       .outcome = kNotEchoed,
       .length = kLengthBefore,
       .polls = 100,
       .echo = false},
      {.name = "PacketNoTotal", .outcome = kTotalMissing, .length = kLengthBefore, .polls = 1000},
      {.name = "PacketNegativeTotalIsRefused",
       .replies = {BigEndian(0x80000000)},
       .outcome = kTotalRefused,
       .length = INT32_MIN},
      {.name = "PacketTotalBeyondTheBufferIsRefused",
       .replies = {BigEndian(kBufferSize + 1)},
       .outcome = kTotalRefused,
       .length = kBufferSize + 1},
      {.name = "HeadFlagNotWritten",
       .replies = {BigEndian(1024)},
       .outcome = kHeadFlagUnsent,
       .refuseWritesAfterReply = 0},
      {.name = "NoPackageNumber",
       .replies = {BigEndian(1024)},
       .writes = {{'H'}},
       .outcome = {RC_READ_TIMEOUT, OP_DUMP, STEP_READ_DATA, "Read package number"},
       .polls = 1000},
      {.name = "NoPackageLength",
       .replies = {BigEndian(1024), BigEndian(0)},
       .writes = {{'H'}},
       .outcome = {RC_READ_TIMEOUT, OP_DUMP, STEP_READ_DATA, "Read package length"},
       .polls = 1000},
      {.name = "NoNumberCrc",
       .version = 33,
       .replies = {BigEndian(1024), HeadFields(32, 0, 1024)},
       .writes = {{'H'}},
       .outcome = {RC_READ_TIMEOUT, OP_DUMP, STEP_READ_DATA, "Read packet number CRC"},
       .polls = 1000},
      {.name = "NoLengthCrc",
       .version = 33,
       .replies = {BigEndian(1024), Join({HeadFields(32, 0, 1024), FieldCrc(0)})},
       .writes = {{'H'}},
       .outcome = {RC_READ_TIMEOUT, OP_DUMP, STEP_READ_DATA, "Read packet length CRC"},
       .polls = 1000},
      {.name = "GoodHeadFlagNotWritten",
       .version = 33,
       .replies = {BigEndian(1024), HeadFields(33, 0, 1024)},
       .writes = {{'H'}},
       .outcome = {RC_SEND_DATA_ERROR, OP_DUMP, STEP_SEND_DATA, "Send flag 'G' "},
       .refuseWritesAfterReply = 1},
      {.name = "RejectingHeadFlagNotWritten",
       .version = 33,
       .replies = {BigEndian(1024), badHead},
       .writes = {{'H'}},
       .outcome = kHeadFlagUnsent,
       .refuseWritesAfterReply = 1},
      {.name = "ReturnHeadNotWritten",
       .replies = Cat({{BigEndian(1024)}, DataCycle(32, 0, first)}),
       .writes = {{'H'}},
       .outcome = {RC_SEND_DATA_ERROR, OP_DUMP, STEP_SEND_DATA, "Send return packet head "},
       .progress = {100},
       .contents = first,
       .refuseWritesAfterReply = 1},
      {.name = "PackageLongerThan1024",
       .replies = Cat({{BigEndian(2048)}, DataCycle(32, 0, Data(0, 1025))}),
       .writes = {{'H'}},
       .outcome = kPackageLength,
       .length = 2048,
       .contents = Bytes(1025, kUntouched)},
      {.name = "PackageLongerThan1024GetsNoG",
       .version = 33,
       .replies = Cat({{BigEndian(2048)}, DataCycle(33, 0, Data(0, 1025))}),
       .writes = {{'H'}},
       .outcome = kPackageLength,
       .length = 2048},
      {.name = "PackagePastTheBuffersEnd",
       .replies = Cat({{BigEndian(1024)}, BlankCycle(32, 4, 1)}),
       .writes = {{'H'}},
       .outcome = {RC_DUMP_LENGTH_ERROR, OP_DUMP, STEP_CHECK_RESULT, "Package beyond dump buffer"}},
      {.name = "PackageNumberFarPastTheBuffer",
       .replies = Cat({{BigEndian(1024)}, BlankCycle(32, 0xFFFFFFFF, 1024)}),
       .writes = {{'H'}},
       .outcome = {RC_DUMP_LENGTH_ERROR, OP_DUMP, STEP_CHECK_RESULT, "Package beyond dump buffer"}},
      {.name = "DataPackageShorterThanTwelve",
       .replies = Cat({{BigEndian(1024)}, DataCycle(32, 0, Data(0, 8))}),
       .writes = {{'H'}},
       .outcome = kPackageLength,
       .contents = Bytes(8, kUntouched)},
  };
}

// Every point at which the packet form asks cancel, in order, for one data package.
std::vector<DumpCase> CancelCases() {
  // One data package of 1024 bytes per version; each cancel row names the question at which
  // CancelOnCall answers 1.
  const Exchange v32 = Cat({{BigEndian(1024)}, DataCycle(32, 0, Data(0, 1024))});
  const Exchange v33 = Cat({{BigEndian(1024)}, DataCycle(33, 0, Data(0, 1024))});
  // The only write seen when cancel comes after 'H' at version 32, or before 'G' at version 33.
  const Exchange h{{'H'}};
  const Exchange hg{{'H'}, {'G'}};
  // Version 32 asks before 'H', the number, the length, the body and the body CRC. Version 33 also
  // asks after each field CRC and asks its last two questions after 'G'. With cancelOnCall 8 the
  // one-package dump still succeeds, so no eighth question stops it.
  return {
      {.name = "V32BeforeH", .replies = v32, .outcome = kCanceled, .cancelOnCall = 1},
      {.name = "V32BeforeNumber",
       .replies = v32,
       .writes = h,
       .outcome = kCanceled,
       .cancelOnCall = 2},
      {.name = "V32BeforeLength",
       .replies = v32,
       .writes = h,
       .outcome = kCanceled,
       .cancelOnCall = 3},
      {.name = "V32BeforeBody",
       .replies = v32,
       .writes = h,
       .outcome = kCanceled,
       .cancelOnCall = 4},
      {.name = "V32BeforeBodyCrc",
       .replies = v32,
       .writes = h,
       .outcome = kCanceled,
       .cancelOnCall = 5},
      {.name = "V33BeforeH",
       .version = 33,
       .replies = v33,
       .outcome = kCanceled,
       .cancelOnCall = 1},
      {.name = "V33BeforeNumber",
       .version = 33,
       .replies = v33,
       .writes = h,
       .outcome = kCanceled,
       .cancelOnCall = 2},
      {.name = "V33BeforeLength",
       .version = 33,
       .replies = v33,
       .writes = h,
       .outcome = kCanceled,
       .cancelOnCall = 3},
      {.name = "V33AfterNumberCrc",
       .version = 33,
       .replies = v33,
       .writes = h,
       .outcome = kCanceled,
       .cancelOnCall = 4},
      {.name = "V33AfterLengthCrc",
       .version = 33,
       .replies = v33,
       .writes = h,
       .outcome = kCanceled,
       .cancelOnCall = 5},
      {.name = "V33BeforeBody",
       .version = 33,
       .replies = v33,
       .writes = hg,
       .outcome = kCanceled,
       .cancelOnCall = 6},
      {.name = "V33BeforeBodyCrc",
       .version = 33,
       .replies = v33,
       .writes = hg,
       .outcome = kCanceled,
       .cancelOnCall = 7},
      {.name = "V33NotCanceledAtEight",
       .version = 33,
       .replies = v33,
       .writes = CycleWrites(33, 'O', 0),
       .progress = {100},
       .cancelOnCall = 8},
  };
}

// All three tables share EndsAsExpected. CaseName turns each row's name into the test name, so
// names must be unique and valid test names.
INSTANTIATE_TEST_SUITE_P(Plain, DumpOutcome, testing::ValuesIn(PlainCases()), CaseName);
INSTANTIATE_TEST_SUITE_P(Packets, DumpOutcome, testing::ValuesIn(PacketCases()), CaseName);
INSTANTIATE_TEST_SUITE_P(Cancel, DumpOutcome, testing::ValuesIn(CancelCases()), CaseName);

}  // namespace
}  // namespace protocol_test
