/*
 * Tests two probes over a virtual line with a scripted target. ComTest sends a command and a
 * pattern byte by byte, waits for each echo, and retries up to a hundred times. ReadTargetInfo
 * sends "version -r\r" and decodes a length-prefixed, CRC-checked block into TargetInfo. The block
 * holds a flash type, a flash parameter and 128-byte chunk entries. The info is filled with 0xAB
 * before each read, so the tests see exactly which fields the decoder writes and that a failure
 * leaves them alone. The builders assemble entries, blocks and answers as the target sends them,
 * and parameter tables cover announcements, block lengths, flash types and failures.
 */
#include "protocol/probe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <string>

#include "line_fixture.h"

namespace protocol_test {
namespace {

using protocol_test::PrintTo;

using platform::WireByte;
using test_support::ScriptedTarget;

// The command of each try, sent and echoed one byte at a time before the pattern.
const std::string kProbeLine = "comtest 10\r";
const std::string kPattern = "zeq  DVB-S";

std::string Repeat(const std::string& text, int times) {
  std::string repeated;
  for (int i = 0; i < times; ++i) {
    repeated += text;
  }
  return repeated;
}

// Connects in SetUp, so every ComTest test starts with target_ attached to the line.
class ComTestTest : public LineTest {
 protected:
  void SetUp() override {
    LineTest::SetUp();
    Connect(target_);
  }
  ScriptedTarget target_;
};

TEST_F(ComTestTest, CleanEchoSucceedsAtTheFirstTryAndLeavesTheRecordAlone) {
  // A stale error stands in the record; a successful probe must leave it as the last error.
  link_.Errors().RecordError(OP_BURN, STEP_BURN, RC_BURN_ERROR);
  EXPECT_EQ(ComTest(link_, nullptr, CancelOnCall), RC_SUCCESS);

  // Each host byte is followed by its echo before the next byte goes out, for the command and the
  // pattern alike.
  std::vector<WireByte> expected;
  for (const char c : kProbeLine + kPattern) {
    expected.push_back({WireByte::From::Host, static_cast<uint8_t>(c)});
    expected.push_back({WireByte::From::Target, static_cast<uint8_t>(c)});
  }
  EXPECT_EQ(line_.Transcript(), expected);
  EXPECT_EQ(line_.Polls(), 0u);
  // One clean try costs one 100 ms sleep, two receive purges and one cancel question, and a null
  // progress callback is accepted.
  EXPECT_EQ(line_.SleptMs(), 100u);
  EXPECT_EQ(line_.RxPurges(), 2u);
  EXPECT_EQ(cancelCalls, 1);
  EXPECT_EQ(link_.Errors().LastError().code, RC_BURN_ERROR);
}

TEST_F(ComTestTest, SilentTargetFailsAfterAHundredTriesEachEndedByACarriageReturn) {
  target_.SetEcho(false);
  ExpectOutcome(ComTest(link_, RecordProgress, CancelOnCall),
                {RC_TARGET_NOT_CONNECTED, OP_COMTEST, STEP_CONNECT_STB});

  // Progress reports the try index before each try, from 0 to 99.
  std::vector<int32_t> tries(100);
  std::iota(tries.begin(), tries.end(), 0);
  EXPECT_EQ(progressSeen, tries);
  // A silent try sends only 'c'; when its echo does not come, a carriage return ends the line.
  EXPECT_EQ(line_.HostBytes(), Text(Repeat("c\r", 100)));
  // Each failed try waits 50 polls and sleeps 100 ms.
  EXPECT_EQ(line_.Polls(), 100u * 50u);
  EXPECT_EQ(line_.SleptMs(), 100u * 100u);
}

TEST_F(ComTestTest, GarbledPatternIsRetriedFromTheCommandWithoutCarriageReturn) {
  int garbled = 0;
  // The first three echoes of 'z' come back as 'x', which spoils the pattern on three tries.
  target_.SetEchoTransform(
      [&garbled](uint8_t byte) { return byte == 'z' && garbled++ < 3 ? uint8_t{'x'} : byte; });
  EXPECT_EQ(ComTest(link_, RecordProgress, CancelOnCall), RC_SUCCESS);
  EXPECT_EQ(progressSeen, (std::vector<int32_t>{0, 1, 2, 3}));
  // A spoiled pattern ends the try after the pattern's first byte, with no carriage return, and
  // the next try starts again from the command.
  EXPECT_EQ(line_.HostBytes(), Text(Repeat(kProbeLine + "z", 3) + kProbeLine + kPattern));
  EXPECT_EQ(line_.Polls(), 0u);
}

struct CancelCase {
  int32_t cancelOnCall;
  std::vector<int32_t> progress;
  std::string hostBytes;
};

void PrintTo(const CancelCase& row, std::ostream* os) {
  *os << "cancel on call " << row.cancelOnCall;
}

class ComTestCancel : public ComTestTest, public testing::WithParamInterface<CancelCase> {};

TEST_P(ComTestCancel, StopsBeforeTheTryAndTouchesNothingMore) {
  target_.SetEcho(false);
  cancelOnCall = GetParam().cancelOnCall;
  ExpectOutcome(ComTest(link_, RecordProgress, CancelOnCall),
                {RC_USER_CANCELED, OP_COMTEST, STEP_CONNECT_STB});
  EXPECT_EQ(progressSeen, GetParam().progress);
  EXPECT_EQ(line_.HostBytes(), Text(GetParam().hostBytes));
  // One purge more than the number of tries started: cancel on call 3 lets two tries run and sees
  // three purges.
  EXPECT_EQ(line_.RxPurges(), GetParam().progress.size() + 1);
}

// Call 1 cancels before any byte is sent; call 3 lets two silent tries run first.
INSTANTIATE_TEST_SUITE_P(Tries, ComTestCancel,
                         testing::Values(CancelCase{1, {}, ""}, CancelCase{3, {0, 1}, "c\rc\r"}));

// --- flash information ---

constexpr uint8_t kJunk = 0x5A;

// A 16-byte text field as the target sends it: the text, a NUL and junk the host must not copy.
Bytes TextField(std::string_view text) {
  // Bytes after the NUL stay junk, so a test sees whether the host copies past it; a 16-character
  // text gets no NUL at all.
  Bytes field(16, kJunk);
  std::copy(text.begin(), text.end(), field.begin());
  if (text.size() < 16) {
    field[text.size()] = 0;
  }
  return field;
}

struct EntryFields {
  // Defaults give an ordinary chunk with one-word texts, so a row sets only the fields it tests.
  uint32_t id = 0x01000000;
  uint32_t length = 0;
  uint32_t nextOffset = 0;
  uint32_t crc = 0;
  std::string name = "main";
  std::string version = "1.0";
  std::string extra = "";
};

// 128 bytes: four big-endian numbers, three 16-byte text fields and 64 filler bytes.
Bytes Entry(const EntryFields& fields) {
  return Join({BigEndian(fields.id), BigEndian(fields.length), BigEndian(fields.nextOffset),
               BigEndian(fields.crc), TextField(fields.name), TextField(fields.version),
               TextField(fields.extra), Bytes(64, 0x77)});
}

// The flash type and parameter bytes, then the entries back to back: 2 + 128 * n bytes.
Bytes Block(uint8_t flashType, uint8_t flashParam, const std::vector<EntryFields>& entries) {
  Bytes block{flashType, flashParam};
  for (const EntryFields& entry : entries) {
    const Bytes bytes = Entry(entry);
    block.insert(block.end(), bytes.begin(), bytes.end());
  }
  return block;
}

Bytes Length16(size_t length) {
  // Two bytes, most significant first; only the low 16 bits of the length are kept.
  return {static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)};
}

// The answer to "version -r\r": an optional announcement, the length, the block, its CRC.
Bytes InfoAnswer(const Bytes& block, const Bytes& announcement = {}) {
  return Join({announcement, Length16(block.size()), WithCrc(block)});
}

std::string FieldText(const char (&field)[16]) {
  // Keeps all 16 bytes, including those after a NUL, so padding can be compared.
  return std::string(field, 16);
}

class ReadTargetInfoTest : public LineTest {
 protected:
  void SetUp() override {
    LineTest::SetUp();
    // Fields that ReadTargetInfo never writes keep this fill; 32-bit ones read 0xABABABAB.
    std::memset(&info_, 0xAB, sizeof info_);
  }
  int32_t Read(const Bytes& answer) {
    target_.After("version -r\r", answer);
    Connect(target_);
    return ReadTargetInfo(link_, info_);
  }
  ScriptedTarget target_;
  TargetInfo info_;
};

TEST_F(ReadTargetInfoTest, DecodesAnEntryIntoNumbersAndPaddedTexts) {
  link_.SetProtocolVersion(16);
  const Bytes block = Block(12, 0x34,
                            {{.id = 0x12345678,
                              .length = 0x00010000,
                              .nextOffset = 0x00020000,
                              .crc = 0xCAFEBABE,
                              .name = "boot",
                              .version = "ABCDEFGHIJKLMNOP",
                              .extra = "x"}});
  // 2 header bytes plus one 128-byte entry.
  ASSERT_EQ(block.size(), 130u);
  EXPECT_EQ(Read(InfoAnswer(block)), RC_SUCCESS);

  EXPECT_EQ(line_.HostBytes(), Text("version -r\r"));
  EXPECT_EQ(line_.SleptMs(), 100u);
  EXPECT_EQ(line_.Polls(), 0u);
  // Flash type 12 maps to 2 MB, as the FlashSize table also expects.
  EXPECT_EQ(info_.flashSize, 0x200000u);
  EXPECT_EQ(info_.flashParam, 0x34u);
  EXPECT_EQ(info_.chunkCount, 1u);
  EXPECT_EQ(info_.protocolVersion, 16u);
  const ChunkInfo& chunk = info_.chunks[0];
  EXPECT_EQ(chunk.id, 0x12345678u);
  EXPECT_EQ(chunk.length, 0x00010000u);
  EXPECT_EQ(chunk.nextOffset, 0x00020000u);
  EXPECT_EQ(chunk.crc, 0xCAFEBABEu);
  // The text stops at its NUL and the rest of the field reads 0xFF, not the junk that was sent.
  EXPECT_EQ(FieldText(chunk.name), std::string("boot\0", 5) + std::string(11, '\xFF'));
  // Sixteen characters without a NUL keep the first fifteen.
  EXPECT_EQ(FieldText(chunk.version), std::string("ABCDEFGHIJKLMNO\0", 16));
  EXPECT_EQ(FieldText(chunk.extra), std::string("x\0", 2) + std::string(14, '\xFF'));
  EXPECT_EQ(chunk.selected, 0);
  // Only one chunk was sent, so the next chunk keeps the fill.
  EXPECT_EQ(info_.chunks[1].id, 0xABABABABu);
  // Success records no error.
  EXPECT_EQ(link_.Errors().LastError().code, 0);
}

TEST_F(ReadTargetInfoTest, ChunksWithoutOwnCrcReadAsNcrc) {
  const Bytes block = Block(14, 0,
                            {{.id = kZeroMoveChunkId, .crc = 0x11111111},
                             {.id = kBootChunkId, .crc = 0x22222222},
                             {.id = 0x01000000, .crc = 0x33333333}});
  EXPECT_EQ(Read(InfoAnswer(block)), RC_SUCCESS);
  ASSERT_EQ(info_.chunkCount, 3u);
  // Zero-move and boot chunks read as NCRC whatever CRC the target sent; other ids keep their own.
  EXPECT_EQ(info_.chunks[0].crc, NCRC);
  EXPECT_EQ(info_.chunks[1].crc, NCRC);
  EXPECT_EQ(info_.chunks[2].crc, 0x33333333u);
}

struct AnnouncementCase {
  Bytes announcement;
  uint32_t versionBefore;
  uint32_t versionAfter;
};

void PrintTo(const AnnouncementCase& row, std::ostream* os) {
  *os << "version " << row.versionBefore << " -> " << row.versionAfter;
}

class ReadTargetInfoAnnouncement : public ReadTargetInfoTest,
                                   public testing::WithParamInterface<AnnouncementCase> {};

TEST_P(ReadTargetInfoAnnouncement, SetsTheVersionInTheInfoAndForTheLink) {
  link_.SetProtocolVersion(GetParam().versionBefore);
  const Bytes block = Block(3, 0, {{.id = 0x05000000}});
  EXPECT_EQ(Read(InfoAnswer(block, GetParam().announcement)), RC_SUCCESS);
  EXPECT_EQ(info_.protocolVersion, GetParam().versionAfter);
  EXPECT_EQ(link_.ProtocolVersion(), GetParam().versionAfter);
  EXPECT_EQ(info_.chunkCount, 1u);
  EXPECT_EQ(info_.chunks[0].id, 0x05000000u);
}

// The announcement is read as a 16-bit big-endian value, and the expected versions equal that
// value minus 0xB700: 0xB721 gives 33 and 0xB800 gives 256. Without an announcement the link's
// version is kept.
INSTANTIATE_TEST_SUITE_P(Versions, ReadTargetInfoAnnouncement,
                         testing::Values(AnnouncementCase{{}, 16, 16},
                                         AnnouncementCase{{0xB7, 0x21}, 32, 33},
                                         AnnouncementCase{{0xB7, 0xFF}, 16, 255},
                                         AnnouncementCase{{0xB8, 0x00}, 32, 256}));

struct BlockLengthCase {
  size_t length;
  uint32_t chunks;
};

void PrintTo(const BlockLengthCase& row, std::ostream* os) {
  *os << "block of " << row.length;
}

class ReadTargetInfoBlockLength : public ReadTargetInfoTest,
                                  public testing::WithParamInterface<BlockLengthCase> {};

TEST_P(ReadTargetInfoBlockLength, CountsOnlyWholeEntries) {
  std::vector<EntryFields> entries(GetParam().chunks);
  for (uint32_t i = 0; i < entries.size(); ++i) {
    entries[i].id = i + 1;
  }
  Bytes block = Block(1, 0, entries);
  // Truncating, or padding with 0x66, shows that only whole 128-byte entries after the 2 header
  // bytes are counted.
  block.resize(GetParam().length, 0x66);
  EXPECT_EQ(Read(InfoAnswer(block)), RC_SUCCESS);
  EXPECT_EQ(info_.chunkCount, GetParam().chunks);
  // An empty block has no flash-type byte and so yields size 0; type 1 gives 512 KB.
  EXPECT_EQ(info_.flashSize, GetParam().length == 0 ? 0u : 0x80000u);
  for (uint32_t i = 0; i < GetParam().chunks; ++i) {
    EXPECT_EQ(info_.chunks[i].id, i + 1);
  }
  // The first chunk past the count keeps the fill.
  EXPECT_EQ(info_.chunks[GetParam().chunks].id, 0xABABABABu);
}

// 129 is one byte short of an entry, and 2048 holds 15 entries in 1922 bytes where a 16th would
// need 2050.
INSTANTIATE_TEST_SUITE_P(Lengths, ReadTargetInfoBlockLength,
                         testing::Values(BlockLengthCase{0, 0}, BlockLengthCase{2, 0},
                                         BlockLengthCase{129, 0}, BlockLengthCase{130, 1},
                                         BlockLengthCase{200, 1}, BlockLengthCase{258, 2},
                                         BlockLengthCase{2048, 15}));

class ReadTargetInfoFlashSize : public ReadTargetInfoTest,
                                public testing::WithParamInterface<std::pair<uint8_t, uint32_t>> {};

TEST_P(ReadTargetInfoFlashSize, FollowsTheFlashType) {
  EXPECT_EQ(Read(InfoAnswer(Block(GetParam().first, 0, {}))), RC_SUCCESS);
  EXPECT_EQ(info_.flashSize, GetParam().second);
  EXPECT_EQ(info_.chunkCount, 0u);
}

constexpr uint32_t k512K = 0x80000;
constexpr uint32_t k1M = 0x100000;
constexpr uint32_t k2M = 0x200000;

// Types 0, 17 and 255 yield size 0; the others map to 512 KB, 1 MB or 2 MB as listed.
INSTANTIATE_TEST_SUITE_P(
    Types, ReadTargetInfoFlashSize,
    testing::Values(std::pair<uint8_t, uint32_t>{0, 0}, std::pair<uint8_t, uint32_t>{1, k512K},
                    std::pair<uint8_t, uint32_t>{2, k512K}, std::pair<uint8_t, uint32_t>{3, k1M},
                    std::pair<uint8_t, uint32_t>{4, k1M}, std::pair<uint8_t, uint32_t>{5, k2M},
                    std::pair<uint8_t, uint32_t>{6, k2M}, std::pair<uint8_t, uint32_t>{7, k512K},
                    std::pair<uint8_t, uint32_t>{8, k1M}, std::pair<uint8_t, uint32_t>{9, k1M},
                    std::pair<uint8_t, uint32_t>{10, k512K}, std::pair<uint8_t, uint32_t>{11, k1M},
                    std::pair<uint8_t, uint32_t>{12, k2M}, std::pair<uint8_t, uint32_t>{13, k1M},
                    std::pair<uint8_t, uint32_t>{14, k2M}, std::pair<uint8_t, uint32_t>{15, k2M},
                    std::pair<uint8_t, uint32_t>{16, k2M}, std::pair<uint8_t, uint32_t>{17, 0},
                    std::pair<uint8_t, uint32_t>{255, 0}));

struct InfoFailureCase {
  const char* name;
  bool echo;
  Bytes answer;
  Outcome outcome;
  uint64_t polls;
  // Polls record where each wait ended; 0 means the failure needed no waiting read.
  uint32_t versionAfter;  // the link's, starting from 32
};

class ReadTargetInfoFailure : public ReadTargetInfoTest,
                              public testing::WithParamInterface<InfoFailureCase> {};

TEST_P(ReadTargetInfoFailure, RecordsTheStepAndKeepsTheInfo) {
  target_.SetEcho(GetParam().echo);
  ExpectOutcome(Read(GetParam().answer), GetParam().outcome);
  EXPECT_EQ(line_.Polls(), GetParam().polls);
  EXPECT_EQ(link_.ProtocolVersion(), GetParam().versionAfter);
  // On failure, flashSize and chunkCount keep the 0xAB fill.
  EXPECT_EQ(info_.flashSize, 0xABABABABu);
  EXPECT_EQ(info_.chunkCount, 0xABABABABu);
}

const Bytes kOneEntryBlock = Block(5, 0, {{}});

Bytes WithBadCrc(const Bytes& block) {
  // Correct length and block, but the CRC's low bit is flipped.
  return Join({Length16(block.size()), block, BigEndian(Crc(block) ^ 1)});
}

Bytes Truncated(const Bytes& bytes, size_t drop) {
  return {bytes.begin(), bytes.end() - drop};
}

// A missing echo waits 100 polls, a missing first length 1000, a length missing after an
// announcement 100, a block one byte short 5000 and a short CRC 100. A bad CRC and a length above
// 2048 are refused without waiting. An announcement changes the link's version even when the read
// then fails.
INSTANTIATE_TEST_SUITE_P(
    Rows, ReadTargetInfoFailure,
    testing::Values(
        InfoFailureCase{"NotEchoed", false, {}, {5, OP_VERSION, STEP_SEND_COMMAND}, 100, 32},
        InfoFailureCase{
            "NoLength",
            true,
            {0x00},
            {8, OP_VERSION, STEP_READ_DATA, "Read version info or chunk info buffer length"},
            1000,
            32},
        InfoFailureCase{"NoLengthAfterAnnouncement",
                        true,
                        {0xB7, 0x21, 0x00},
                        {8, OP_VERSION, STEP_READ_DATA, "Read chunk info buffer length"},
                        100,
                        33},
        InfoFailureCase{"BlockIncomplete",
                        true,
                        Join({Length16(130), Bytes(129, 0)}),
                        {8, OP_VERSION, STEP_READ_DATA, "Read chunk info"},
                        5000,
                        32},
        InfoFailureCase{"CrcIncomplete",
                        true,
                        Truncated(InfoAnswer(kOneEntryBlock), 1),
                        {8, OP_VERSION, STEP_READ_DATA, "Read 4B CRC"},
                        100,
                        32},
        InfoFailureCase{"CrcMismatch",
                        true,
                        WithBadCrc(kOneEntryBlock),
                        {23, OP_VERSION, STEP_CHECK_CRC},
                        0,
                        32},
        // 0xB720 is below every announcement: a length of 46880, more than the buffer holds.
        InfoFailureCase{"LengthB720IsRefused",
                        true,
                        Join({{0xB7, 0x20}, Bytes(3000, 0)}),
                        {23, OP_VERSION, STEP_CHECK_RESULT, "Read chunk info"},
                        0,
                        32},
        InfoFailureCase{"OneByteBeyondTheBufferIsRefused",
                        true,
                        InfoAnswer(Bytes(2049, 0)),
                        {23, OP_VERSION, STEP_CHECK_RESULT, "Read chunk info"},
                        0,
                        32}),
    [](const testing::TestParamInfo<InfoFailureCase>& row) { return row.param.name; });

}  // namespace
}  // namespace protocol_test
