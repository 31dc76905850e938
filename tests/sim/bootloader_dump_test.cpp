// The simulated bootloader's dumps: the plain form and the packet form with blank packages,
// head CRCs, the host's return heads and the dump faults.

#include <gtest/gtest.h>

#include "flash_fixture.h"
#include "sim/bootloader.h"

namespace sim_test {
namespace {

// The marker the box sends instead of a body when a package's flash is erased; DumpAll recognises
// it by comparing these 12 bytes with the start of the body.
const Bytes kBlank = Concat({Text("BLANKPCK"), Bytes{0x8F, 0xA5, 0x14, 0x70}});

// Reverses the value's four big-endian bytes so the CRC runs over its least significant byte
// first, then gives that CRC big-endian. For example, 1024 is 00 00 04 00, so the CRC is taken
// over 00 04 00 00.
Bytes LsbFirstCrc(uint32_t value) {
  const Bytes bytes = BigEndian(value);
  return BigEndian(Crc(Bytes(bytes.rbegin(), bytes.rend())));
}

// What the box sends for one package head (with the CRCs of version 33 when asked).
Bytes Head(uint32_t number, uint32_t length, bool withCrcs) {
  // The head is 8 bytes without CRCs and 16 bytes with them, which is why DumpAll finds the body
  // at offset 8 or 16.
  Bytes head = Concat({BigEndian(number), BigEndian(length)});
  return withCrcs ? Concat({head, LsbFirstCrc(number), LsbFirstCrc(length)}) : head;
}

// A package body as the box sends it: the blank marker for erased flash, else data and CRC.
Bytes Body(const Bytes& data) {
  // std::all_of holds for empty data, so an empty body would also come out as the blank marker.
  const bool erased = std::all_of(data.begin(), data.end(), [](uint8_t b) { return b == 0xFF; });
  return erased ? kBlank : WithCrc(data);
}

using DumpTest = BoxTest;

// Version 16 dumps in one piece: "dump" states the total, and after the 'O' go-ahead a single
// answer carries the whole flash and its CRC. The final command shows that the box is back at the
// prompt.
TEST_F(DumpTest, PlainFormStreamsTheFlashAfterTheGoAhead) {
  MakeBox(VersionConfig(16));
  EXPECT_EQ(Command("dump"), BigEndian(kTwoMiB));
  EXPECT_EQ(Send(Bytes{'O'}), Concat({flash_, BigEndian(Crc(flash_))}));
  EXPECT_EQ(Command("address 0"), Bytes{'O'});
}

// Each fault runs on a fresh box. Clearing the faults first means the second box has only the
// oversized total, which states 1024 bytes more than the flash holds.
TEST_F(DumpTest, PlainFormFaults) {
  sim::Config config = VersionConfig(16);
  config.faults.missingPlainDumpCrc = true;
  MakeBox(config);
  ASSERT_EQ(Command("dump"), BigEndian(kTwoMiB));
  EXPECT_EQ(Send(Bytes{'O'}), flash_);

  config.faults = {};
  config.faults.oversizedDumpTotal = true;
  MakeBox(config);
  EXPECT_EQ(Command("dump"), BigEndian(kTwoMiB + 1024));
}

// Without the 'O', the next line is taken as a command rather than as the go-ahead.
TEST_F(DumpTest, PlainFormWithoutGoAheadReturnsToThePrompt) {
  MakeBox(VersionConfig(16));
  ASSERT_EQ(Command("dump"), BigEndian(kTwoMiB));
  EXPECT_EQ(Command("address 0"), Bytes{'O'});
}

// The address and count as typed, and the total the box must state once it has cut them to the
// flash.
struct RangeCase {
  uint32_t address;
  uint32_t count;
  uint32_t total;
  friend std::ostream& operator<<(std::ostream& out, const RangeCase& c) {
    return out << "dump " << c.address << " " << c.count;
  }
};

class DumpRange : public BoxTest, public testing::WithParamInterface<RangeCase> {};

// A total of 0 leaves nothing to send, so the box returns to the prompt. Otherwise the first 'H'
// brings package 0, whose length is the total capped at 1024. For example, {100, 50, 50} brings a
// 50-byte package taken from flash offset 100.
TEST_P(DumpRange, TotalIsCutAtTheFlashEnd) {
  MakeBox(VersionConfig(32));
  const std::string line =
      "dump " + std::to_string(GetParam().address) + " " + std::to_string(GetParam().count);
  EXPECT_EQ(Command(line), BigEndian(GetParam().total));
  if (GetParam().total == 0) {
    EXPECT_EQ(Command("address 0"), Bytes{'O'});
  } else {
    const uint32_t length = std::min<uint32_t>(GetParam().total, 1024);
    const auto data = flash_.begin() + GetParam().address;
    EXPECT_EQ(Send(Bytes{'H'}), Concat({Head(0, length, false), Body(Bytes(data, data + length))}));
  }
}

// A count of 0 means up to the flash end, so {0, 0} states all 2 MiB. {kTwoMiB - 16, 100} is cut
// to the 16 bytes that remain, and a start at or past the end states 0.
INSTANTIATE_TEST_SUITE_P(Ranges, DumpRange,
                         testing::Values(RangeCase{0, 0, kTwoMiB}, RangeCase{100, 50, 50},
                                         RangeCase{kTwoMiB - 16, 100, 16}, RangeCase{kTwoMiB, 0, 0},
                                         RangeCase{kTwoMiB + 5, 10, 0}));

// 1500 bytes split into packages 0 and 1 of 1024 and 476 bytes, and each travels as the blank
// marker. Accepting a return head draws no answer, and after the last one the box is back at the
// prompt.
TEST_F(DumpTest, ErasedRangesTravelAsBlankPackages) {
  MakeBox(VersionConfig(32));
  ASSERT_EQ(Command("dump 1048576 1500"), BigEndian(1500));
  EXPECT_EQ(Send(Bytes{'H'}), Concat({Head(0, 1024, false), kBlank}));
  EXPECT_EQ(Send(ReturnHead('O', 0)), Bytes{});
  EXPECT_EQ(Send(Bytes{'H'}), Concat({Head(1, 476, false), kBlank}));
  EXPECT_EQ(Send(ReturnHead('O', 1)), Bytes{});
  EXPECT_EQ(Command("address 0"), Bytes{'O'});
}

// Package 0 is sent again after an 'E' return head, and again after an 'O' head with a bit of its
// ninth byte flipped. Only a sound 'O' advances the dump: the next 'H' then brings package 1, with
// 8 head bytes, 1024 data bytes and a 4-byte CRC.
TEST_F(DumpTest, RejectedPackageIsSentAgain) {
  MakeBox(VersionConfig(32));
  ASSERT_EQ(Command("dump 0 2048"), BigEndian(2048));
  const Bytes first =
      Concat({Head(0, 1024, false), WithCrc(Bytes(flash_.begin(), flash_.begin() + 1024))});
  ASSERT_EQ(Send(Bytes{'H'}), first);
  EXPECT_EQ(Send(ReturnHead('E', 0)), Bytes{});
  ASSERT_EQ(Send(Bytes{'H'}), first);
  Bytes spoilt = ReturnHead('O', 0);
  spoilt[8] ^= 1;
  EXPECT_EQ(Send(spoilt), Bytes{});
  ASSERT_EQ(Send(Bytes{'H'}), first);
  EXPECT_EQ(Send(ReturnHead('O', 0)), Bytes{});
  EXPECT_EQ(Bytes(Send(Bytes{'H'})).size(), 8 + 1024 + 4u);
}

// On a slow line a package is on its way far longer than the box's quiet limit; the host can
// only answer once it has all of it, so that time is not a pause of the host.
TEST_F(DumpTest, HostPauseCountsFromTheEndOfThePackage) {
  // The return head arrives 2 * kQuietResetUs + 1000 µs after the 'H', which is well past the
  // quiet limit counted from the 'H'. It is still accepted because the box counts from
  // AnswerLeavesAt, and 1000 µs have passed since then. Package 1 then follows.
  MakeBox(VersionConfig(32));
  ASSERT_EQ(Command("dump 0 2048"), BigEndian(2048));
  Bytes answer;
  box_->ReceiveAt(0, Bytes{'H'}, answer);
  const uint64_t packageLeftUs = 2 * sim::Bootloader::kQuietResetUs;
  box_->AnswerLeavesAt(packageLeftUs);
  answer.clear();
  box_->ReceiveAt(packageLeftUs + 1000, ReturnHead('O', 0), answer);
  EXPECT_EQ(answer, Bytes{}) << "taken for a command line";
  box_->ReceiveAt(packageLeftUs + 2000, Bytes{'H'}, answer);
  EXPECT_EQ(answer, Concat({Head(1, 1024, false),
                            WithCrc(Bytes(flash_.begin() + 1024, flash_.begin() + 2048))}));
}

// Version 33 sends the head alone and the body only after 'G'. An 'H' in place of the 'G' draws
// nothing, and the next 'H' repeats the same head.
TEST_F(DumpTest, Version33HeadsCarryCrcsAndWaitForTheGoAhead) {
  MakeBox(VersionConfig(33));
  ASSERT_EQ(Command("dump 0 0"), BigEndian(kTwoMiB));
  EXPECT_EQ(Send(Bytes{'H'}), Head(0, 1024, true));
  // A head the host does not trust: 'H' to reject it, 'H' to ask again.
  EXPECT_EQ(Send(Bytes{'H'}), Bytes{});
  EXPECT_EQ(Send(Bytes{'H'}), Head(0, 1024, true));
  EXPECT_EQ(Send(Bytes{'G'}), WithCrc(Bytes(flash_.begin(), flash_.begin() + 1024)));
  EXPECT_EQ(Send(ReturnHead('O', 0)), Bytes{});
  EXPECT_EQ(Send(Bytes{'H'}), Head(1, 1024, true));
}

// Reads four bytes at the offset as a big-endian number.
uint32_t U32At(const Bytes& bytes, size_t offset) {
  return uint32_t{bytes[offset]} << 24 | uint32_t{bytes[offset + 1]} << 16 |
         uint32_t{bytes[offset + 2]} << 8 | uint32_t{bytes[offset + 3]};
}

// The host's side of a whole packet dump, reassembling the flash.
Bytes DumpAll(sim::Bootloader& box, bool withCrcs) {
  Bytes answer;
  box.Receive(Text("dump 0 0\r"), answer);
  // The answer starts with 9 bytes, as many as "dump 0 0\r" has, before the 4-byte total.
  const uint32_t total = U32At(answer, 9);
  Bytes dumped(total, 0);
  // Each package is placed at number * 1024, so this relies on every package but the last being
  // 1024 bytes long. With CRCs, the 'G' answer is appended to the head in the same buffer, which
  // puts the body at offset 16.
  for (uint32_t received = 0; received < total;) {
    answer.clear();
    box.Receive(Bytes{'H'}, answer);
    if (withCrcs) {
      box.Receive(Bytes{'G'}, answer);
    }
    const uint32_t number = U32At(answer, 0);
    const uint32_t length = U32At(answer, 4);
    const auto body = answer.begin() + (withCrcs ? 16 : 8);
    // A blank package carries no data, so its stated length of flash is filled with 0xFF. Any
    // other body is copied, and the 4 bytes after its data must be the CRC of that data.
    if (Bytes(body, body + 12) == kBlank) {
      std::fill_n(dumped.begin() + number * 1024, length, 0xFF);
    } else {
      std::copy(body, body + length, dumped.begin() + number * 1024);
      EXPECT_EQ(Bytes(body + length, answer.end()), BigEndian(Crc(Bytes(body, body + length))));
    }
    // Progress is counted by stated lengths, so the loop ends once the lengths add up to the
    // total.
    received += length;
    answer.clear();
    box.Receive(ReturnHead('O', number), answer);
    EXPECT_TRUE(answer.empty());
  }
  return dumped;
}

// Both packet versions must rebuild the 512 KiB flash byte for byte and leave the box at the
// prompt afterwards.
TEST_F(DumpTest, PacketFormReassemblesTheFlash) {
  for (const uint32_t version : {32U, 33U}) {
    sim::Config config = VersionConfig(version);
    config.flashType = 1;
    MakeBox(config, FlashOf(ThreeChunks(), 0x80000));
    EXPECT_EQ(DumpAll(*box_, version == 33), flash_) << version;
    EXPECT_EQ(Command("address 0"), Bytes{'O'}) << version;
  }
}

// statedNumber is the package number the host names in its 'E'. bodyCrcGood says whether the
// body's trailing 4 bytes match its CRC.
struct PackageFault {
  std::string name;
  sim::Faults faults;
  uint32_t version;
  Bytes firstHead;  // what the first 'H' brings before the body
  uint32_t statedNumber;
  bool bodyCrcGood;
  friend std::ostream& operator<<(std::ostream& out, const PackageFault& c) {
    return out << c.name;
  }
};

// Set a single flag or counter through a member pointer, so each case carries exactly one fault.
// With a count of 1, the fault fires only once.
sim::Faults With(bool sim::Faults::*flag) {
  sim::Faults faults;
  faults.*flag = true;
  return faults;
}

sim::Faults WithCount(int sim::Faults::*count) {
  sim::Faults faults;
  faults.*count = 1;
  return faults;
}

class DumpFaults : public BoxTest, public testing::WithParamInterface<PackageFault> {};

// Each fault spoils the first package once; its second sending is sound.
TEST_P(DumpFaults, SpoilTheFirstPackageOnce) {
  // For version 32, head and body come in one answer, so the 8 head bytes are cut off. For version
  // 33, 'G' fetches the body. In both cases the last 4 bytes are checked as the body's CRC. After
  // an 'E', the next 'H' must bring the sound package 0: only its head for version 33, head and
  // body for version 32.
  sim::Config config = VersionConfig(GetParam().version);
  config.faults = GetParam().faults;
  MakeBox(config);
  const bool withCrcs = GetParam().version >= 33;
  ASSERT_EQ(Command("dump 0 0"), BigEndian(kTwoMiB));
  Bytes answer = Send(Bytes{'H'});
  ASSERT_GE(answer.size(), GetParam().firstHead.size());
  EXPECT_EQ(Bytes(answer.begin(), answer.begin() + GetParam().firstHead.size()),
            GetParam().firstHead);
  if (withCrcs) {
    answer = Send(Bytes{'G'});
  } else {
    answer.erase(answer.begin(), answer.begin() + 8);
  }
  const Bytes body(answer.begin(), answer.end() - 4);
  EXPECT_EQ(Bytes(answer.end() - 4, answer.end()) == BigEndian(Crc(body)), GetParam().bodyCrcGood);
  ASSERT_EQ(Send(ReturnHead('E', GetParam().statedNumber)), Bytes{});

  const Bytes head = Head(0, 1024, withCrcs);
  const Bytes sound = WithCrc(Bytes(flash_.begin(), flash_.begin() + 1024));
  EXPECT_EQ(Send(Bytes{'H'}), withCrcs ? head : Concat({head, sound}));
}

// Oversized states 2048 bytes, and PastEnd numbers its package 2048, which starts at the 2 MiB
// end. BadHeadCrc compares only the first 12 bytes: the CRC of the number 0 is the CRC of four
// zero bytes, here with its lowest bit flipped.
INSTANTIATE_TEST_SUITE_P(
    Faults, DumpFaults,
    testing::Values(PackageFault{"Oversized", With(&sim::Faults::oversizedDumpPackage), 32,
                                 Head(0, 2048, false), 0, true},
                    PackageFault{"PastEnd", With(&sim::Faults::dumpPackagePastEnd), 32,
                                 Head(2048, 1024, false), 2048, true},
                    PackageFault{"Corrupt", WithCount(&sim::Faults::corruptDumpPackages), 32,
                                 Head(0, 1024, false), 0, false},
                    PackageFault{
                        "BadHeadCrc", WithCount(&sim::Faults::badDumpHeadCrcs), 33,
                        Concat({BigEndian(0), BigEndian(1024), BigEndian(Crc(Bytes(4, 0)) ^ 1)}), 0,
                        true}),
    [](const testing::TestParamInfo<PackageFault>& param) { return param.param.name; });

// The fault repeats package 0 after it has been accepted. Only the second acceptance moves the
// dump on to package 1.
TEST_F(DumpTest, ResentPackageComesTwiceUnderTheSameNumber) {
  sim::Config config = VersionConfig(32);
  config.faults.resentDumpPackage = true;
  MakeBox(config);
  ASSERT_EQ(Command("dump 0 0"), BigEndian(kTwoMiB));
  const Bytes first =
      Concat({Head(0, 1024, false), WithCrc(Bytes(flash_.begin(), flash_.begin() + 1024))});
  ASSERT_EQ(Send(Bytes{'H'}), first);
  ASSERT_EQ(Send(ReturnHead('O', 0)), Bytes{});
  EXPECT_EQ(Send(Bytes{'H'}), first);
  ASSERT_EQ(Send(ReturnHead('O', 0)), Bytes{});
  const Bytes second = Send(Bytes{'H'});
  EXPECT_EQ(Bytes(second.begin(), second.begin() + 8), Head(1, 1024, false));
}

}  // namespace
}  // namespace sim_test
