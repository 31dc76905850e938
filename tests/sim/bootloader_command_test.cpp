// The simulated bootloader's command line: echo, probe, flash information, address, move,
// reboot, silence and the reset after a pause.

#include <gtest/gtest.h>

#include "flash_fixture.h"
#include "sim/bootloader.h"

namespace sim_test {
namespace {

// Ten bytes, the count that "comtest 10" announces, so the whole pattern is echoed and the next
// line is a command again.
const Bytes kTestPattern = Text("zeq  DVB-S");

using CommandLine = BoxTest;

// Lines that are not well-formed commands get no answer and are not recorded: an unknown word, a
// missing or negative argument, or a 100-byte line. "reboot" is recorded even though it answers
// nothing.
TEST_F(CommandLine, EchoesEveryByteAndRecordsOnlyCommands) {
  MakeBox({});
  EXPECT_EQ(Command("hello there"), Bytes{});
  EXPECT_EQ(Command(""), Bytes{});
  EXPECT_EQ(Command("address  5"), Bytes{});  // two blanks: not a command
  EXPECT_EQ(Command("move 1"), Bytes{});
  EXPECT_EQ(Command("address -1"), Bytes{});
  EXPECT_EQ(Command(std::string(100, 'a')), Bytes{});
  EXPECT_EQ(Command("address 0"), Bytes{'O'});
  EXPECT_EQ(Command("reboot"), Bytes{});
  EXPECT_EQ(box_->Commands(), (std::vector<std::string>{"address 0", "reboot"}));
}

TEST_F(CommandLine, ComtestEchoesThePattern) {
  MakeBox({});
  EXPECT_EQ(Command("comtest 10"), Bytes{});
  EXPECT_EQ(Send(kTestPattern), kTestPattern);
  // The pattern is over: the next bytes are a command line again.
  EXPECT_EQ(Command("address 16"), Bytes{'O'});
  EXPECT_EQ(box_->Commands(), (std::vector<std::string>{"comtest 10", "address 16"}));
}

// With garbledPatternTries 2, the first two comtest echoes differ only in their last byte and the
// third is exact.
TEST_F(CommandLine, GarblesTheLastPatternByteOfTheFirstTries) {
  sim::Config config;
  config.faults.garbledPatternTries = 2;
  MakeBox(config);
  for (int attempt = 0; attempt < 3; ++attempt) {
    ASSERT_EQ(Command("comtest 10"), Bytes{}) << attempt;
    const Bytes echo = Send(kTestPattern);
    ASSERT_EQ(echo.size(), kTestPattern.size());
    EXPECT_TRUE(std::equal(echo.begin(), echo.end() - 1, kTestPattern.begin())) << attempt;
    EXPECT_EQ(echo.back() != kTestPattern.back(), attempt < 2) << attempt;
  }
}

struct VersionCase {
  uint32_t version;
  bool announce;
  Bytes announcement;
};

class FlashInformation : public BoxTest, public testing::WithParamInterface<VersionCase> {};

// The answer is the optional announcement, two big-endian length bytes, the block and its
// big-endian CRC. The block holds flash type and parameter, then the 128-byte header of each chunk
// found, here at 0, 0x4000 and 0x14000. Its length is therefore 2 + 3 * 128 = 386 = 0x182.
TEST_P(FlashInformation, ListsTheChunkHeadersOfItsFlash) {
  sim::Config config;
  config.version = GetParam().version;
  config.announceVersion = GetParam().announce;
  config.flashType = 12;
  config.flashParam = 0x5A;
  MakeBox(config);
  const Bytes block =
      Concat({Bytes{12, 0x5A}, std::span(flash_).subspan(0, 128),
              std::span(flash_).subspan(0x4000, 128), std::span(flash_).subspan(0x14000, 128)});
  EXPECT_EQ(Command("version -r"),
            Concat({GetParam().announcement, Bytes{0x01, 0x82}, block, BigEndian(Crc(block))}));
}

// Versions 16 and 32 announce nothing; with announcing on, 0xB7 precedes the version as one byte,
// 33 as 0x21 and 255 as 0xFF.
INSTANTIATE_TEST_SUITE_P(Versions, FlashInformation,
                         testing::Values(VersionCase{16, false, {}}, VersionCase{32, false, {}},
                                         VersionCase{33, true, {0xB7, 0x21}},
                                         VersionCase{255, true, {0xB7, 0xFF}}));

// An all-0xFF flash yields a block of type and parameter only, so the length bytes read 0, 2.
TEST_F(CommandLine, ErasedFlashHasNoChunks) {
  MakeBox({}, Bytes(kTwoMiB, 0xFF));
  const Bytes block{14, 0};
  EXPECT_EQ(Command("version -r"), Concat({Bytes{0, 2}, block, BigEndian(Crc(block))}));
}

TEST_F(CommandLine, ListsAtMostFifteenChunks) {
  std::vector<sim::ChunkDescription> chunks;
  for (uint32_t i = 0; i < 20; ++i) {
    std::string name = "c";
    name += std::to_string(i);
    chunks.push_back(Chunk(0x01FE0000 + i, name, 0, 0x400, 1));
  }
  MakeBox({}, FlashOf(chunks, kTwoMiB));
  const Bytes answer = Command("version -r");
  // Twenty 0x400-byte chunks are laid out, but the list stops at fifteen: 2 + 15 * 128 = 1922 =
  // 0x782, and the last header is chunk 14's at 14 * 0x400.
  ASSERT_EQ(answer.size(), 2 + 1922 + 4u);
  EXPECT_EQ(Bytes(answer.begin(), answer.begin() + 2), (Bytes{0x07, 0x82}));
  EXPECT_EQ(Bytes(answer.end() - 128 - 4, answer.end() - 4),
            Bytes(flash_.begin() + 14 * 0x400, flash_.begin() + 14 * 0x400 + 128));
}

// badInfoCrc spoils only the trailing CRC. oversizedInfoBlock lists a sixteenth header, giving 2 +
// 16 * 128 = 2050 = 0x802.
TEST_F(CommandLine, InformationFaults) {
  sim::Config config;
  config.faults.badInfoCrc = true;
  MakeBox(config);
  Bytes answer = Command("version -r");
  const Bytes block(answer.begin() + 2, answer.end() - 4);
  EXPECT_NE(Bytes(answer.end() - 4, answer.end()), BigEndian(Crc(block)));

  config.faults = {};
  config.faults.oversizedInfoBlock = true;
  MakeBox(config);
  answer = Command("version -r");
  EXPECT_EQ(Bytes(answer.begin(), answer.begin() + 2), (Bytes{0x08, 0x02}));
  EXPECT_EQ(answer.size(), 2 + 2050 + 4u);
}

// A stale table: every chunk CRC is reported one bit off, a chunk without one keeps its marker,
// and the block's own CRC still holds.
TEST_F(CommandLine, StaleCrcsAreReportedOffByOneBit) {
  MakeBox({});
  const Bytes honest = Command("version -r");
  sim::Config config;
  config.faults.staleCrcs = true;
  MakeBox(config);
  const Bytes stale = Command("version -r");
  ASSERT_EQ(stale.size(), honest.size());
  const Bytes block(stale.begin() + 2, stale.end() - 4);
  EXPECT_EQ(Bytes(stale.end() - 4, stale.end()), BigEndian(Crc(block)));
  size_t spoilt = 0;
  // The walk skips the two length bytes, type and parameter, then reads 12 bytes into each
  // 128-byte header, where the chunk's CRC sits. It stops before the block's own trailing CRC.
  for (size_t at = 2 + 2 + 12; at + 4 <= stale.size() - 4; at += 128) {
    const Bytes reported(stale.begin() + long(at), stale.begin() + long(at) + 4);
    const Bytes real(honest.begin() + long(at), honest.begin() + long(at) + 4);
    if (real == Text("NCRC")) {
      EXPECT_EQ(reported, real);
    } else {
      // Only the lowest bit of each CRC's last byte differs.
      EXPECT_EQ(reported[3], real[3] ^ 1);
      ++spoilt;
    }
  }
  EXPECT_GT(spoilt, 0u);
}

struct CursorCase {
  std::string line;
  uint8_t answer;
  uint32_t cursor;
  friend std::ostream& operator<<(std::ostream& out, const CursorCase& c) { return out << c.line; }
};

class Cursor : public BoxTest, public testing::WithParamInterface<CursorCase> {};

// Each case starts from "address 1024".
TEST_P(Cursor, AddressAndMovePlaceTheWriteCursor) {
  MakeBox({});
  ASSERT_EQ(Command("address 1024"), Bytes{'O'});
  EXPECT_EQ(Command(GetParam().line), Bytes{GetParam().answer});
  EXPECT_EQ(box_->Cursor(), GetParam().cursor);
}

// Each 'O' answer moves the cursor away from 1024, while an address past 2 MiB or a rejected move
// answers 'E' and leaves it at 1024.
INSTANTIATE_TEST_SUITE_P(Lines, Cursor,
                         testing::Values(CursorCase{"address 0", 'O', 0},
                                         CursorCase{"address 2097152", 'O', kTwoMiB},
                                         CursorCase{"address 2097153", 'E', 1024},
                                         CursorCase{"move 3808428048 16384", 'O', 1024 + 0x4000},
                                         CursorCase{"move 33423361 0", 'O', 1024 + 0x10000},
                                         CursorCase{"move 83558656 0", 'O', 1024 + 0x200},
                                         CursorCase{"move 305419896 0", 'E', 1024},
                                         CursorCase{"move 33423361 2096129", 'E', 1024}));

TEST_F(CommandLine, MoveCopiesTheChunkFromItsFlashPlaceToTheCursor) {
  MakeBox({});
  ASSERT_EQ(Command("address 16384"), Bytes{'O'});
  // This move targets the chunk's own place, so the staging copy stays equal to the flash.
  ASSERT_EQ(Command("move 33423361 65536"), Bytes{'O'});
  EXPECT_EQ(box_->Staging(), flash_);  // kept in place
  ASSERT_EQ(Command("address 0"), Bytes{'O'});
  ASSERT_EQ(Command("move 83558656 0"), Bytes{'O'});
  const auto data = flash_.begin() + 0x14000;
  EXPECT_EQ(Bytes(box_->Staging().begin(), box_->Staging().begin() + 0x200),
            Bytes(data, data + 0x200));
  // Moves write only the staging copy; Flash() keeps the image the box started with.
  EXPECT_EQ(box_->Flash(), flash_);
}

// A package sent at version 16 as data plus its CRC changes staging. Reboot restores staging from
// flash, sets the cursor to 0 and leaves the command line working.
TEST_F(CommandLine, RebootStartsANewSession) {
  MakeBox(VersionConfig(16));
  ASSERT_EQ(Command("address 4096"), Bytes{'O'});
  ASSERT_EQ(Command("transfer 4"), Bytes{});
  ASSERT_EQ(Send(WithCrc(Bytes{1, 2, 3, 4})), Bytes{'O'});
  ASSERT_NE(box_->Staging(), flash_);
  EXPECT_FALSE(box_->Rebooted());
  EXPECT_EQ(Command("reboot"), Bytes{});
  EXPECT_TRUE(box_->Rebooted());
  EXPECT_EQ(box_->Staging(), flash_);
  EXPECT_EQ(box_->Cursor(), 0u);
  EXPECT_EQ(Command("address 0"), Bytes{'O'});
}

TEST_F(CommandLine, SilentBoxAnswersNothing) {
  sim::Config config;
  config.faults.silent = true;
  MakeBox(config);
  EXPECT_EQ(Send(Text("comtest 10\rversion -r\r")), Bytes{});
  EXPECT_TRUE(box_->Commands().empty());
}

TEST_F(CommandLine, APauseDropsAHalfReceivedPackage) {
  MakeBox(VersionConfig(16));
  Bytes answer;
  box_->ReceiveAt(0, Text("transfer 8\r"), answer);
  box_->ReceiveAt(1000, Bytes{1, 2, 3}, answer);
  answer.clear();
  // Within the limit the box still waits for the package: the line is taken as data.
  box_->ReceiveAt(1000 + sim::Bootloader::kQuietResetUs, Text("reb"), answer);
  EXPECT_EQ(answer, Bytes{});
  // This gap, kQuietResetUs + 1 after "reb", passes the limit. The half package is dropped, and
  // the line is echoed and answered as a command.
  box_->ReceiveAt(1000 + 2 * sim::Bootloader::kQuietResetUs + 1, Text("address 8\r"), answer);
  EXPECT_EQ(answer, Concat({Text("address 8\r"), Bytes{'O'}}));
}

TEST_F(CommandLine, WithoutTheQuietResetAPauseChangesNothing) {
  sim::Config config = VersionConfig(16);
  config.quietReset = false;
  MakeBox(config);
  Bytes answer;
  box_->ReceiveAt(0, Text("transfer 8\r"), answer);
  box_->ReceiveAt(1000, Bytes{1, 2, 3}, answer);
  answer.clear();
  // Long after the limit the rest of the package is still taken as data.
  box_->ReceiveAt(1000 + 10 * sim::Bootloader::kQuietResetUs, Text("address"), answer);
  EXPECT_EQ(answer, Bytes{});
}

TEST_F(CommandLine, FlashTakesTheSizeOfItsType) {
  sim::Config config;
  // Type 2 gives a 0x80000-byte flash with the 16 given bytes at its start and 0xFF after them.
  // Type 0 keeps the given image's own size, 3000.
  config.flashType = 2;
  MakeBox(config, Bytes(16, 0));
  EXPECT_EQ(box_->Flash().size(), 0x80000u);
  EXPECT_EQ(box_->Flash()[15], 0);
  EXPECT_EQ(box_->Flash()[16], 0xFF);
  config.flashType = 0;
  MakeBox(config, Bytes(3000, 0));
  EXPECT_EQ(box_->Flash().size(), 3000u);
}

// Each type list maps to one size, and types 0, 17, 18 and 255 give 0.
TEST(FlashSizeForType, FollowsTheTypeLists) {
  const std::vector<std::pair<std::vector<int>, uint32_t>> lists = {
      {{1, 2, 7, 10}, 0x80000},
      {{3, 4, 8, 9, 11, 13}, 0x100000},
      {{5, 6, 12, 14, 15, 16}, 0x200000},
      {{0, 17, 18, 255}, 0}};
  for (const auto& [types, size] : lists) {
    for (const int type : types) {
      EXPECT_EQ(sim::FlashSizeForType(static_cast<uint8_t>(type)), size) << type;
    }
  }
}

}  // namespace
}  // namespace sim_test
