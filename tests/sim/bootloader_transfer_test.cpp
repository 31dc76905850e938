// The simulated bootloader's downloads: the transfer forms, the staging memory and the burn.

#include <gtest/gtest.h>

#include "flash_fixture.h"
#include "sim/bootloader.h"

namespace sim_test {
namespace {

// Plain sends "transfer" and each package is answered 'O'. Raw sends "transferraw", which itself
// answers 'O'. Headed sends "transfer", and each package needs a head answered 'C' before it.
enum class Form { Plain, Raw, Headed };

struct FormCase {
  Form form;
  uint32_t version;
  friend std::ostream& operator<<(std::ostream& out, const FormCase& c) {
    return out << "form " << static_cast<int>(c.form) << " version " << c.version;
  }
};

class TransferTest : public BoxTest {
 protected:
  // 'O', the number big-endian and that number's CRC: 1 + 4 + 4 = 9 bytes.
  Bytes Confirmation(uint32_t number) { return Concat({Bytes{'O'}, WithCrc(BigEndian(number))}); }
  // Sends the command line and the block package by package, as the host does, expecting
  // every package to be accepted at the first attempt.
  void SendBlock(Form form, std::span<const uint8_t> block) {
    // A 3000-byte block goes as packages 0, 1 and 2 of 1024, 1024 and 952 bytes. An empty block
    // sends only the command line.
    const std::string length = std::to_string(block.size());
    if (form == Form::Raw) {
      ASSERT_EQ(Command("transferraw " + length), Bytes{'O'});
    } else {
      ASSERT_EQ(Command("transfer " + length), Bytes{});
    }
    for (uint32_t number = 0; number * 1024 < block.size(); ++number) {
      const auto package =
          block.subspan(number * 1024, std::min<size_t>(1024, block.size() - number * 1024));
      if (form == Form::Headed) {
        ASSERT_EQ(Send(TransferHead(number)), Bytes{'C'}) << number;
        ASSERT_EQ(Send(WithCrc(package)), Confirmation(number)) << number;
      } else {
        ASSERT_EQ(Send(WithCrc(package)), Bytes{'O'}) << number;
      }
    }
  }
  Bytes StagingAt(uint32_t address, size_t count) {
    return Bytes(box_->Staging().begin() + address, box_->Staging().begin() + address + count);
  }
};

class EveryForm : public TransferTest, public testing::WithParamInterface<FormCase> {};

// The block lands in the staging copy at the cursor, and the cursor moves 3000 bytes on.
// Everywhere else the staging still equals the flash, and the flash itself is untouched until a
// burn.
TEST_P(EveryForm, BlockLandsAtTheCursorAndOnlyThere) {
  MakeBox(VersionConfig(GetParam().version));
  ASSERT_EQ(Command("address 1048576"), Bytes{'O'});
  const Bytes block = Pattern(3000, 7);
  SendBlock(GetParam().form, block);
  EXPECT_EQ(box_->Cursor(), 1048576u + 3000);
  Bytes expected = flash_;
  std::copy(block.begin(), block.end(), expected.begin() + 1048576);
  EXPECT_EQ(box_->Staging(), expected);
  EXPECT_EQ(box_->Flash(), flash_);
  // The block is complete: the next bytes are a command line.
  EXPECT_EQ(Command("address 0"), Bytes{'O'});
}

// Plain appears only with version 16, and Headed only with versions 32 and 33.
INSTANTIATE_TEST_SUITE_P(Forms, EveryForm,
                         testing::Values(FormCase{Form::Plain, 16}, FormCase{Form::Raw, 16},
                                         FormCase{Form::Raw, 33}, FormCase{Form::Headed, 32},
                                         FormCase{Form::Headed, 33}));

// A sound package is refused once by the fault, and a copy with a flipped bit is refused by its
// CRC. The resend is then taken, and the cursor counts the block once: 1500 bytes from 0.
TEST_F(TransferTest, PlainFormRejectsABadPackageAndTakesItAgain) {
  sim::Config config = VersionConfig(16);
  config.faults.rejectedPackages = 1;
  MakeBox(config);
  ASSERT_EQ(Command("transfer 1500"), Bytes{});
  const Bytes block = Pattern(1500, 3);
  const Bytes first = WithCrc(std::span(block).first(1024));
  EXPECT_EQ(Send(first), Bytes{'E'});  // the fault
  Bytes spoilt = first;
  spoilt[10] ^= 1;
  EXPECT_EQ(Send(spoilt), Bytes{'E'});  // a wrong CRC
  EXPECT_EQ(Send(first), Bytes{'O'});
  EXPECT_EQ(Send(WithCrc(std::span(block).subspan(1024))), Bytes{'O'});
  EXPECT_EQ(StagingAt(0, 1500), block);
  EXPECT_EQ(box_->Cursor(), 1500u);
}

// Head 1 is refused while package 0 is due. A body with a bad CRC costs the head as well, so head
// 0 must be sent again before the body.
TEST_F(TransferTest, HeadedFormChecksTheHead) {
  sim::Config config = VersionConfig(32);
  config.faults.rejectedHeads = 1;
  MakeBox(config);
  ASSERT_EQ(Command("transfer 2048"), Bytes{});
  EXPECT_EQ(Send(TransferHead(0)), Bytes{'E'});  // the fault
  Bytes spoilt = TransferHead(0);
  spoilt[8] ^= 1;
  EXPECT_EQ(Send(spoilt), Bytes{'E'});
  EXPECT_EQ(Send(TransferHead(1)), Bytes{'E'});  // not the next package
  EXPECT_EQ(Send(TransferHead(0)), Bytes{'C'});
  const Bytes block = Pattern(2048, 4);
  Bytes package = WithCrc(std::span(block).first(1024));
  package[3] ^= 1;
  EXPECT_EQ(Send(package), Bytes{'E'});  // back to waiting for the head
  EXPECT_EQ(Send(TransferHead(0)), Bytes{'C'});
  EXPECT_EQ(Send(WithCrc(std::span(block).first(1024))), Confirmation(0));
  EXPECT_EQ(Send(TransferHead(1)), Bytes{'C'});
  EXPECT_EQ(Send(WithCrc(std::span(block).subspan(1024))), Confirmation(1));
  EXPECT_EQ(StagingAt(0, 2048), block);
}

// The spoilt confirmation keeps its first 5 bytes, 'O' and the number 0, so only its CRC bytes
// differ. Resending under number 0 overwrites rather than appends, which leaves the cursor at 4096
// + 1024.
TEST_F(TransferTest, WrongConfirmationThenTheSamePackageAgain) {
  sim::Config config = VersionConfig(32);
  config.faults.wrongConfirmations = 1;
  MakeBox(config);
  ASSERT_EQ(Command("address 4096"), Bytes{'O'});
  ASSERT_EQ(Command("transfer 1100"), Bytes{});
  const Bytes block = Pattern(1100, 5);
  ASSERT_EQ(Send(TransferHead(0)), Bytes{'C'});
  const Bytes confirmation = Send(WithCrc(std::span(block).first(1024)));
  ASSERT_EQ(confirmation.size(), 9u);
  EXPECT_EQ(Bytes(confirmation.begin(), confirmation.begin() + 5), (Bytes{'O', 0, 0, 0, 0}));
  EXPECT_NE(confirmation, Confirmation(0));
  // The host sends the package again under the same number; it is stored once.
  ASSERT_EQ(Send(TransferHead(0)), Bytes{'C'});
  EXPECT_EQ(Send(WithCrc(std::span(block).first(1024))), Confirmation(0));
  EXPECT_EQ(box_->Cursor(), 4096u + 1024);
  ASSERT_EQ(Send(TransferHead(1)), Bytes{'C'});
  EXPECT_EQ(Send(WithCrc(std::span(block).subspan(1024))), Confirmation(1));
  EXPECT_EQ(box_->Cursor(), 4096u + 1100);
  EXPECT_EQ(StagingAt(4096, 1100), block);
}

// Even the last package of the block may come again, and the cursor stays at 100. The burn still
// completes and writes the block.
TEST_F(TransferTest, LastPackageMayComeAgainAfterALostConfirmation) {
  sim::Config config = VersionConfig(33);
  config.faults.wrongConfirmations = 1;
  MakeBox(config);
  ASSERT_EQ(Command("transfer 100"), Bytes{});
  const Bytes block = Pattern(100, 6);
  ASSERT_EQ(Send(TransferHead(0)), Bytes{'C'});
  EXPECT_NE(Send(WithCrc(block)), Confirmation(0));
  ASSERT_EQ(Send(TransferHead(0)), Bytes{'C'});
  EXPECT_EQ(Send(WithCrc(block)), Confirmation(0));
  EXPECT_EQ(box_->Cursor(), 100u);
  EXPECT_EQ(Command("burn").back(), 'F');
  EXPECT_EQ(Bytes(box_->Flash().begin(), box_->Flash().begin() + 100), block);
}

TEST_F(TransferTest, PackagesPastTheFlashAreRejected) {
  sim::Config config = VersionConfig(16);
  config.flashType = 1;  // 512 KiB
  MakeBox(config, Bytes{});
  // 523264 is 0x80000 - 1024. The second package would start at 0x80000, past the end, so it is
  // refused and the staging keeps its 512 KiB size.
  ASSERT_EQ(Command("address 523264"), Bytes{'O'});  // one package before the end
  ASSERT_EQ(Command("transfer 2048"), Bytes{});
  EXPECT_EQ(Send(WithCrc(Pattern(1024, 1))), Bytes{'O'});
  EXPECT_EQ(Send(WithCrc(Pattern(1024, 2))), Bytes{'E'});
  EXPECT_EQ(box_->Staging().size(), 0x80000u);
}

// A zero or negative length sends nothing, and "transfer" answers nothing at all. The box is back
// at the prompt with its staging unchanged.
TEST_F(TransferTest, EmptyBlocksSendNoPackages) {
  MakeBox(VersionConfig(32));
  EXPECT_EQ(Command("transfer 0"), Bytes{});
  EXPECT_EQ(Command("transfer -5"), Bytes{});
  EXPECT_EQ(Command("transferraw 0"), Bytes{'O'});
  EXPECT_EQ(Command("address 0"), Bytes{'O'});
  EXPECT_EQ(box_->Staging(), flash_);
}

struct BurnCase {
  // reports is how many 'B' lines the burn gives, and expected is its whole answer.
  uint32_t transferred;
  int reports;
  std::string expected;
  friend std::ostream& operator<<(std::ostream& out, const BurnCase& c) {
    return out << c.transferred << " bytes, " << c.reports << " reports";
  }
};

class BurnReports : public TransferTest, public testing::WithParamInterface<BurnCase> {};

// The reports fall at the i-th of n parts of the transferred KiB, rounded up. 3000 bytes is 3 KiB,
// so 2 reports give 3*1/2 = 1 and 3*2/2 = 3. With nothing sent, a single report gives 0. With 0
// reports, the answer is just "OF". After every burn, the flash equals the staging.
TEST_P(BurnReports, CountTheTransferredKilobytes) {
  sim::Config config = VersionConfig(16);
  config.burnReports = GetParam().reports;
  MakeBox(config);
  if (GetParam().transferred > 0) {
    SendBlock(Form::Raw, Pattern(GetParam().transferred, 9));
  }
  EXPECT_EQ(Command("burn"), Text(GetParam().expected));
  EXPECT_EQ(box_->Flash(), box_->Staging());
}

INSTANTIATE_TEST_SUITE_P(Counts, BurnReports,
                         testing::Values(BurnCase{4096, 4,
                                                  "OB0001\r\nB0002\r\nB0003\r\nB0004\r\nF"},
                                         BurnCase{3000, 2, "OB0001\r\nB0003\r\nF"},
                                         BurnCase{0, 1, "OB0000\r\nF"}, BurnCase{5000, 0, "OF"}));

TEST_F(TransferTest, BurnErrorLeavesTheFlashAlone) {
  sim::Config config = VersionConfig(16);
  config.faults.burnError = true;
  config.burnReports = 1;
  MakeBox(config);
  ASSERT_EQ(Command("address 8192"), Bytes{'O'});
  Bytes block = Pattern(1024, 11);
  // Changing block[0] makes 8192 the first address that differs. The 'E' in the answer carries
  // that address as 00002000 hexadecimal, and nothing is written.
  block[0] = static_cast<uint8_t>(flash_[8192] ^ 0xFF);  // the first byte that changes
  SendBlock(Form::Plain, block);
  EXPECT_EQ(Command("burn"), Text("OB0001\r\nE00002000"));
  EXPECT_EQ(box_->Flash(), flash_);
}

TEST_F(TransferTest, CorruptBurnWritesOneByteWrong) {
  sim::Config config = VersionConfig(16);
  // The burn still ends in 'F', but the byte at 8197 is written as the complement of the staged
  // byte.
  config.faults.corruptBurnAddress = 8192 + 5;
  config.burnReports = 1;
  MakeBox(config);
  ASSERT_EQ(Command("address 8192"), Bytes{'O'});
  const Bytes block = Pattern(1024, 11);
  SendBlock(Form::Plain, block);
  EXPECT_EQ(Command("burn"), Text("OB0001\r\nF"));
  Bytes expected = flash_;
  std::copy(block.begin(), block.end(), expected.begin() + 8192);
  expected[8192 + 5] = static_cast<uint8_t>(~block[5]);
  EXPECT_EQ(box_->Flash(), expected);
}

// A chunk-by-chunk download from address 0: kept chunks are moved, chosen ones sent.
TEST_F(TransferTest, ChunkDownloadReplacesOnlyTheSentChunk) {
  // The new app's 64 KiB at 0x4000 is checked to differ first, so the check on the flash can fail.
  // The block lands at 0x4000 and ends at 0x14000, and the final move carries the cursor a further
  // 0x200 to 0x14200. Commands() records each command line in order.
  MakeBox(VersionConfig(32));
  const Bytes newFlash = FlashOf(ThreeChunks(77), kTwoMiB);
  const std::span<const uint8_t> newApp = std::span(newFlash).subspan(0x4000, 0x10000);
  ASSERT_NE(Bytes(newApp.begin(), newApp.end()),
            Bytes(flash_.begin() + 0x4000, flash_.begin() + 0x14000));
  ASSERT_EQ(Command("address 0"), Bytes{'O'});
  ASSERT_EQ(Command("move 3808428048 16384"), Bytes{'O'});
  SendBlock(Form::Headed, newApp);
  ASSERT_EQ(Command("move 83558656 0"), Bytes{'O'});
  EXPECT_EQ(box_->Cursor(), 0x14200u);
  ASSERT_EQ(Command("burn").back(), 'F');

  Bytes expected = flash_;
  std::copy(newApp.begin(), newApp.end(), expected.begin() + 0x4000);
  EXPECT_EQ(box_->Flash(), expected);
  EXPECT_EQ(box_->Commands(),
            (std::vector<std::string>{"address 0", "move 3808428048 16384", "transfer 65536",
                                      "move 83558656 0", "burn"}));
}

// The host sends chunk 0x04FB0100 as its length + 16 bytes, not its extent; the chunks after
// it must stay in place all the same.
TEST_F(TransferTest, ShortBlockOfTheZeroMoveChunkEndsAtItsExtent) {
  // The box's data chunk has a 0x70000-byte payload, and the new one has 0x6A000. The block is 112
  // + 0x6A000 + 16 = 0x6A080 bytes long, sent from 0x10000, yet the cursor ends at 0x90000, the
  // old chunk's extent. That is why 0x7A080 up to 0x90000 must be 0xFF while the later chunks stay
  // put.
  std::vector<sim::ChunkDescription> layout = sim::DemoLayout();  // 1 MiB, 0x04FB0100 second
  ASSERT_EQ(layout[1].id, kDataId);
  layout[1].payloadSize = 0x70000;
  sim::Config config = VersionConfig(32);
  config.flashType = 3;
  MakeBox(config, FlashOf(layout, 0x100000));
  layout[1].payloadSize = 0x6A000;  // the new main code is shorter
  layout[1].payloadSeed = 99;
  const Bytes image = sim::BuildImage(layout);
  const uint32_t blockSize = 112 + 0x6A000 + 16;
  const std::span<const uint8_t> block = std::span(image).subspan(0x10000, blockSize);

  ASSERT_EQ(Command("address 0"), Bytes{'O'});
  ASSERT_EQ(Command("move 3808428048 65536"), Bytes{'O'});
  SendBlock(Form::Headed, block);
  EXPECT_EQ(box_->Cursor(), 0x90000u);
  ASSERT_EQ(Command("move 33423872 131072"), Bytes{'O'});
  ASSERT_EQ(Command("move 50135808 262144"), Bytes{'O'});
  ASSERT_EQ(Command("move 66847744 0"), Bytes{'O'});
  ASSERT_EQ(Command("burn").back(), 'F');

  Bytes expected = flash_;
  std::copy(block.begin(), block.end(), expected.begin() + 0x10000);
  std::fill(expected.begin() + 0x10000 + blockSize, expected.begin() + 0x90000, 0xFF);
  ASSERT_NE(expected, flash_);
  EXPECT_EQ(box_->Flash(), expected);
}

// A whole image without its bootloader: sent from the first chunk's extent on.
TEST_F(TransferTest, WholeImageFromAnAddressKeepsTheBytesBeforeIt) {
  // Sending from 0x4000 keeps the bytes below it. The count of transferred bytes starts again
  // after a burn, so a second burn reports 0 KiB at each of its four reports.
  MakeBox(VersionConfig(32));
  const Bytes image = sim::BuildImage(ThreeChunks(99));
  ASSERT_EQ(Command("address 16384"), Bytes{'O'});
  SendBlock(Form::Raw, std::span(image).subspan(0x4000));
  ASSERT_EQ(Command("burn").back(), 'F');

  Bytes expected = flash_;
  std::copy(image.begin() + 0x4000, image.end(), expected.begin() + 0x4000);
  EXPECT_EQ(box_->Flash(), expected);
  EXPECT_EQ(Command("burn"), Text("OB0000\r\nB0000\r\nB0000\r\nB0000\r\nF"));  // a new session
}

// What a session's download writes before the burn that loses its power.
enum class Download {
  WholeImageAfterBoot,  // raw, from the first chunk's extent on: the burn spans 0x4000-0x14200
  ChunkByChunk,         // from address 0, boot and data moved: the burn spans 0-0x14200
};

class PowerLossTest : public TransferTest {
 protected:
  // Sets the KiB of burnt data after which the box loses its power.
  void MakeBoxLosingPowerAfter(uint32_t kib) {
    sim::Config config = VersionConfig(32);
    config.faults.powerLossAfterKiB = kib;
    MakeBox(config);
  }
  // WholeImageAfterBoot sends 0x10200 bytes raw from 16384. ChunkByChunk brackets a headed
  // 0x10000-byte block between two moves, starting from address 0.
  void Write(Download download) {
    if (download == Download::WholeImageAfterBoot) {
      ASSERT_EQ(Command("address 16384"), Bytes{'O'});
      SendBlock(Form::Raw, std::span(newFlash_).subspan(0x4000, 0x10200));
      return;
    }
    ASSERT_EQ(Command("address 0"), Bytes{'O'});
    ASSERT_EQ(Command("move 3808428048 16384"), Bytes{'O'});
    SendBlock(Form::Headed, std::span(newFlash_).subspan(0x4000, 0x10000));
    ASSERT_EQ(Command("move 83558656 0"), Bytes{'O'});
  }
  // The old flash with the first burnt bytes of the download's burn written.
  Bytes FlashAfter(Download download, uint32_t burnt) const {
    // First works out everything the full burn would write, then takes only its first burnt bytes
    // from start. For ChunkByChunk with burnt = 24576, bytes 0 to 0x6000 come from burnAll, but
    // only 0x4000 to 0x6000 differ from the old flash.
    const bool wholeImage = download == Download::WholeImageAfterBoot;
    const uint32_t start = wholeImage ? 0x4000 : 0;
    Bytes burnAll = flash_;  // what the whole burn writes
    std::copy_n(newFlash_.begin() + 0x4000, wholeImage ? 0x10200 : 0x10000,
                burnAll.begin() + 0x4000);
    Bytes flash = flash_;
    std::copy_n(burnAll.begin() + start, burnt, flash.begin() + start);
    return flash;
  }

  // Every chunk's contents differ from the box's.
  const Bytes newFlash_ = FlashOf(ThreeChunks(77), kTwoMiB);
};

struct PowerLossCase {
  // name also labels each test case through PrintTo and the suite's name generator.
  const char* name;
  Download download;
  uint32_t kib;
  uint32_t burnt;         // bytes of the burn's span that reach the flash
  const char* afterEcho;  // the box's answer to "burn": no 'F' when the power fails
};

void PrintTo(const PowerLossCase& row, std::ostream* os) {
  *os << row.name;
}

class PowerLossDuringBurn : public PowerLossTest,
                            public testing::WithParamInterface<PowerLossCase> {};

// The burn stops after kib KiB of its span: 20 gives 20480 bytes and the B0016 report only. 64
// stops at 0x10000, before the B0065 report. 65 KiB covers the whole 0x10200, so a cut there or
// beyond lets the burn finish with 'F'. The chunk download counts from address 0, so 24 KiB brings
// only 8 KiB of new app.
TEST_P(PowerLossDuringBurn, LeavesTheBurntPrefixNewAndTheRestOld) {
  const PowerLossCase& row = GetParam();
  MakeBoxLosingPowerAfter(row.kib);
  Write(row.download);
  EXPECT_EQ(Command("burn"), Text(row.afterEcho));
  EXPECT_EQ(box_->Flash(), FlashAfter(row.download, row.burnt));
}

// 'B' reports at a quarter, a half, three quarters and all of the KiB transferred: 16, 32, 48
// and 65 (0x10200 bytes) for the whole image, 16, 32, 48 and 64 for the chunk download.
INSTANTIATE_TEST_SUITE_P(
    Cuts, PowerLossDuringBurn,
    testing::Values(
        PowerLossCase{"BeforeTheFirstByte", Download::WholeImageAfterBoot, 0, 0, "O"},
        PowerLossCase{"MidAppChunk", Download::WholeImageAfterBoot, 20, 20480, "OB0016\r\n"},
        PowerLossCase{"AtTheLastChunksStart", Download::WholeImageAfterBoot, 64, 0x10000,
                      "OB0016\r\nB0032\r\nB0048\r\n"},
        PowerLossCase{"PastTheBurnsEnd", Download::WholeImageAfterBoot, 65, 0x10200,
                      "OB0016\r\nB0032\r\nB0048\r\nB0065\r\nF"},
        PowerLossCase{"FarPastTheFlash", Download::WholeImageAfterBoot, 5000, 0x10200,
                      "OB0016\r\nB0032\r\nB0048\r\nB0065\r\nF"},
        // The moved bootloader counts: the cut lies 24 KiB from address 0, in the app chunk.
        PowerLossCase{"ChunkDownloadFromTheMovedBoot", Download::ChunkByChunk, 24, 24576,
                      "OB0016\r\n"}),
    [](const testing::TestParamInfo<PowerLossCase>& row) { return std::string(row.param.name); });

TEST_F(PowerLossTest, HalfBurntChunkHasItsNewHeaderOverOldData) {
  // The 2 KiB cut splits the app chunk: its new start of 2048 bytes, header included, lies over
  // old data from 0x4800 on. The two ASSERT_NE checks make sure both comparisons can fail.
  MakeBoxLosingPowerAfter(2);
  Write(Download::WholeImageAfterBoot);
  ASSERT_EQ(Command("burn"), Text("O"));  // 2 KiB: before the first report
  const auto at = [](const Bytes& bytes, uint32_t address, uint32_t count) {
    return Bytes(bytes.begin() + address, bytes.begin() + address + count);
  };
  ASSERT_NE(at(newFlash_, 0x4000, 128), at(flash_, 0x4000, 128));
  ASSERT_NE(at(newFlash_, 0x4800, 0x1000), at(flash_, 0x4800, 0x1000));
  EXPECT_EQ(at(box_->Flash(), 0x4000, 2048), at(newFlash_, 0x4000, 2048));
  EXPECT_EQ(at(box_->Flash(), 0x4800, 0x1000), at(flash_, 0x4800, 0x1000));
}

TEST_F(PowerLossTest, AnswersNothingUntilTheHostClosesThenStartsAfreshOnce) {
  // After the loss, the box answers nothing and records no further command, and the flash stays as
  // the cut left it. Closing the port opens a new session whose staging is that flash. The
  // 392-byte answer to "version -r" shows the new header at offset 132. A second full download
  // then burns completely, so the loss does not strike again.
  MakeBoxLosingPowerAfter(20);
  Write(Download::WholeImageAfterBoot);
  ASSERT_EQ(Command("burn"), Text("OB0016\r\n"));
  const Bytes cut = FlashAfter(Download::WholeImageAfterBoot, 20480);

  EXPECT_EQ(Send(Text("comtest 10\r")), Bytes{});
  EXPECT_EQ(Send(Text("version -r\r")), Bytes{});
  EXPECT_EQ(Send(Text("burn\r")), Bytes{});
  EXPECT_EQ(box_->Flash(), cut);
  EXPECT_EQ(box_->Commands().back(), "burn");

  box_->HostClosedPort();
  EXPECT_EQ(box_->Staging(), cut);  // a new session on the flash as the loss left it
  // The flash information lists the app chunk under its new header.
  const Bytes information = Command("version -r");
  ASSERT_EQ(information.size(), 2 + 386 + 4u);
  EXPECT_EQ(Bytes(information.begin() + 4 + 128, information.begin() + 4 + 256),
            Bytes(newFlash_.begin() + 0x4000, newFlash_.begin() + 0x4080));
  Write(Download::WholeImageAfterBoot);
  EXPECT_EQ(Command("burn").back(), 'F');
  EXPECT_EQ(box_->Flash(), FlashAfter(Download::WholeImageAfterBoot, 0x10200));
}

TEST_F(PowerLossTest, BurnTooShortToReachTheLossLeavesItForALaterBurn) {
  // A burn of exactly 1 KiB finishes with 'F', and the loss stays armed. The next burn answers
  // only "O", leaving just the first 1024 new bytes at 0x4000.
  MakeBoxLosingPowerAfter(1);
  ASSERT_EQ(Command("address 16384"), Bytes{'O'});
  SendBlock(Form::Raw, std::span(newFlash_).subspan(0x4000, 1024));
  EXPECT_EQ(Command("burn").back(), 'F');
  Write(Download::WholeImageAfterBoot);
  EXPECT_EQ(Command("burn"), Text("O"));
  EXPECT_EQ(box_->Flash(), FlashAfter(Download::WholeImageAfterBoot, 1024));
}

TEST_F(PowerLossTest, HostCloseIsNothingToABoxWithPower) {
  // Without a loss, closing the port keeps the cursor and the staging, and commands are still
  // taken.
  MakeBoxLosingPowerAfter(1);
  ASSERT_EQ(Command("address 16384"), Bytes{'O'});
  const Bytes block = Pattern(100, 8);
  SendBlock(Form::Raw, block);
  box_->HostClosedPort();
  EXPECT_EQ(box_->Cursor(), 16384u + 100);
  EXPECT_EQ(StagingAt(16384, 100), block);
  EXPECT_EQ(Command("comtest 0"), Bytes{});
}

}  // namespace
}  // namespace sim_test
