// Whole exchanges of the host's protocol operations with the simulated bootloader on the
// virtual line: connect, download by image and by chunks, burn, dump, and the box's faults.

#include <gtest/gtest.h>

#include "flash_fixture.h"
#include "platform/port_map.h"
#include "platform/virtual_line.h"
#include "protocol/burn.h"
#include "protocol/commands.h"
#include "protocol/crc32.h"
#include "protocol/dump.h"
#include "protocol/link.h"
#include "protocol/probe.h"
#include "protocol/transfer.h"
#include "serial/serial_port.h"
#include "sim/bootloader.h"
#include "support/temp_dir.h"

namespace sim_test {
namespace {

// Progress reports are dropped; the flows are judged by their return codes and by the box's flash.
void IgnoreProgress(int32_t) {}

// Joins a Bootloader to the host's Link through a VirtualLine: the line carries the host's bytes
// to a VirtualTarget wrapping the box, so the host's protocol functions run against the
// simulation.
class FlowTest : public testing::Test {
 protected:
  // The box and, as the settings file would, the host's protocol version before it connects.
  void Connect(sim::Config config, uint32_t hostVersion,
               Bytes flash = FlashOf(ThreeChunks(), kTwoMiB)) {
    // Kept before the move, so tests can build the expected flash from the starting picture.
    flash_ = flash;
    box_ = std::make_unique<sim::Bootloader>(std::move(flash), config);
    // The target holds the box by reference; target_ is declared after box_, so it is destroyed
    // first.
    target_ = std::make_unique<sim::VirtualTarget>(*box_);
    line_.SetTarget(target_.get());
    link_.SetProtocolVersion(hostVersion);
    // Opened as COM1 with the line settings {115200, 2, 1}, the same tuple the power-loss test
    // reopens with.
    ASSERT_TRUE(ComOpen(link_.Port(), {"COM1", platform::DefaultComDevice(1), {115200, 2, 1}}));
  }
  // Nothing cancels these flows.
  static CancelCheck Cancel() {
    // Returns 0 on every call, which the protocol functions take as not cancelled.
    return [] { return 0; };
  }
  // Probe and flash information, as every job begins.
  void Probe() {
    ASSERT_EQ(ComTest(link_, nullptr, Cancel()), RC_SUCCESS);
    ASSERT_EQ(ReadTargetInfo(link_, info_), RC_SUCCESS);
  }
  Bytes DumpFlash() {
    Bytes buffer(kTwoMiB, 0);
    // Starts at -1, so a Dump that never sets it yields an empty vector through std::max rather
    // than 2 MiB of zeros.
    int32_t length = -1;
    EXPECT_EQ(Dump(link_, buffer, length, IgnoreProgress, Cancel(), 0, 0), RC_SUCCESS);
    buffer.resize(static_cast<size_t>(std::max(length, 0)));
    return buffer;
  }

  test_support::TempWorkDir dir_;
  platform::VirtualLine line_;
  // line_ is declared above link_, so it is built first and serves as both of the link's line
  // arguments.
  Link link_{line_, line_};
  Bytes flash_;
  std::unique_ptr<sim::Bootloader> box_;
  std::unique_ptr<sim::VirtualTarget> target_;
  TargetInfo info_{};
};

// boxVersion is the box's protocol, announce whether it announces it, hostVersion what the host
// starts with; in HeadCrcs33 the host starts at 32 and must reach 33 by probing.
struct VersionCase {
  const char* name;
  uint32_t boxVersion;
  bool announce;
  uint32_t hostVersion;
};

// Gives gtest the case name to print in failure messages instead of the struct's raw bytes.
void PrintTo(const VersionCase& row, std::ostream* os) {
  *os << row.name;
}

class EveryVersion : public FlowTest, public testing::WithParamInterface<VersionCase> {
 protected:
  void SetUp() override {
    sim::Config config = VersionConfig(GetParam().boxVersion);
    config.announceVersion = GetParam().announce;
    Connect(config, GetParam().hostVersion);
  }
};

TEST_P(EveryVersion, ConnectReadsTheChunkTable) {
  Probe();
  // After probing, the link carries the box's version in every case, including a host that started
  // lower.
  EXPECT_EQ(link_.ProtocolVersion(), GetParam().boxVersion);
  EXPECT_EQ(info_.protocolVersion, GetParam().boxVersion);
  EXPECT_EQ(info_.flashSize, kTwoMiB);
  ASSERT_EQ(info_.chunkCount, 3u);
  EXPECT_EQ(info_.chunks[0].id, kBootId);
  EXPECT_STREQ(info_.chunks[0].version, "V1.00");
  // 0x10000 is the app chunk's extent; the data chunk's length 0x1F0 is its 0x180-byte payload
  // plus 112.
  EXPECT_EQ(info_.chunks[1].nextOffset, 0x10000u);
  EXPECT_EQ(info_.chunks[2].length, 0x1F0u);
  EXPECT_STREQ(info_.chunks[2].name, "data");
  EXPECT_EQ(line_.Polls(), 0u);
}

TEST_P(EveryVersion, WholeImageWithoutTheBootloaderIsBurntFromTheFirstChunksEnd) {
  Probe();
  const Bytes image = sim::BuildImage(ThreeChunks(40));
  // The boot chunk's nextOffset, 0x4000, where the app chunk starts; everything from there to the
  // image's end is sent.
  const uint32_t start = info_.chunks[0].nextOffset;
  const auto size = static_cast<int32_t>(image.size() - start);
  ASSERT_EQ(SetAddress(link_, start), RC_SUCCESS);
  ASSERT_EQ(TransferRaw(link_, image.data() + start, size, IgnoreProgress, Cancel()), RC_SUCCESS);
  ASSERT_EQ(Burn(link_, size, IgnoreProgress), RC_SUCCESS);
  // The image uses seed 40 while the flash was built with seed 1, so the bytes burnt from 0x4000
  // on are new and the boot region must stay as it was.
  Bytes expected = flash_;
  std::copy(image.begin() + start, image.end(), expected.begin() + start);
  EXPECT_EQ(box_->Flash(), expected);
  EXPECT_EQ(DumpFlash(), expected);
  EXPECT_EQ(line_.Polls(), 0u);
}

TEST_P(EveryVersion, ChunkDownloadMovesTheKeptChunksAndSendsTheChosenOne) {
  Probe();
  const Bytes image = sim::BuildImage(ThreeChunks(50));
  // The app chunk alone: bytes 0x4000 up to 0x14000, that is 0x10000 bytes, which the box logs as
  // transfer 65536.
  const Bytes block(image.begin() + 0x4000, image.begin() + 0x14000);
  ASSERT_EQ(SetAddress(link_, 0), RC_SUCCESS);
  // The box logs this as move 3808428048 16384, the decimal forms of kBootId and 0x4000.
  ASSERT_EQ(MoveChunk(link_, info_.chunks[0].id, info_.chunks[0].nextOffset), RC_SUCCESS);
  ASSERT_EQ(
      Transfer(link_, block.data(), static_cast<int32_t>(block.size()), IgnoreProgress, Cancel()),
      RC_SUCCESS);
  ASSERT_EQ(MoveChunk(link_, kDataId, 0), RC_SUCCESS);
  ASSERT_EQ(Burn(link_, static_cast<int32_t>(block.size()), IgnoreProgress), RC_SUCCESS);
  Bytes expected = flash_;
  std::copy(block.begin(), block.end(), expected.begin() + 0x4000);
  EXPECT_EQ(box_->Flash(), expected);
  EXPECT_EQ(DumpFlash(), expected);
  // The whole command log in order, including the probe's comtest and version -r and DumpFlash's
  // own dump; 83558656 is kDataId in decimal, and below version 32 the dump goes out without its
  // two arguments.
  EXPECT_EQ(box_->Commands(),
            (std::vector<std::string>{"comtest 10", "version -r", "address 0",
                                      "move 3808428048 16384", "transfer 65536", "move 83558656 0",
                                      "burn", GetParam().boxVersion < 32 ? "dump" : "dump 0 0"}));
}

TEST_P(EveryVersion, DumpReturnsTheWholeFlash) {
  Probe();
  EXPECT_EQ(DumpFlash(), flash_);
  // The reboot is checked only through the box's Rebooted flag.
  EXPECT_EQ(Reboot(link_), RC_SUCCESS);
  EXPECT_TRUE(box_->Rebooted());
  EXPECT_EQ(line_.Polls(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Versions, EveryVersion,
                         testing::Values(VersionCase{"Plain16", 16, false, 16},
                                         VersionCase{"Headed32", 32, false, 32},
                                         VersionCase{"HeadCrcs33", 33, true, 32}),
                         [](const testing::TestParamInfo<VersionCase>& row) {
                           // Names each instance after its case, such as
                           // Versions/EveryVersion.DumpReturnsTheWholeFlash/Plain16.
                           return row.param.name;
                         });

// How far a flow goes before the step under test.
enum class Step { Probe, Info, TransferRaw, Transfer, Burn, Dump };

// One row of the fault table: the protocol version both sides use, the faults switched on, the
// step under test and the return code expected from that step.
struct FaultCase {
  const char* name;
  uint32_t version;
  sim::Faults faults;
  Step step;
  int32_t expected;
  // The data gets through despite the fault: the block reaches the flash, or the dump equals
  // the flash. Otherwise the flash stays as it was.
  bool dataArrives;
  // A failed transfer: how many bytes of the block the box had stored when it ended.
  size_t staged = 0;
};

void PrintTo(const FaultCase& row, std::ostream* os) {
  *os << row.name;
}

// Lets each row set its fault inline: a captureless lambda converts to this function pointer and
// edits a default Faults.
sim::Faults Fault(void (*set)(sim::Faults&)) {
  sim::Faults faults;
  set(faults);
  return faults;
}

class BoxFaults : public FlowTest, public testing::WithParamInterface<FaultCase> {
 protected:
  // Runs one step with the same 3000-byte block every time; no step sets an address, and the
  // checks place the block at offset 0 of the flash.
  int32_t Run(Step step, const Bytes& block) {
    const auto size = static_cast<int32_t>(block.size());
    switch (step) {
      case Step::Probe:
        return ComTest(link_, nullptr, Cancel());
      case Step::Info:
        return ReadTargetInfo(link_, info_);
      case Step::TransferRaw:
        return TransferRaw(link_, block.data(), size, IgnoreProgress, Cancel());
      case Step::Transfer:
        return Transfer(link_, block.data(), size, IgnoreProgress, Cancel());
      case Step::Burn:
        return Burn(link_, size, IgnoreProgress);
      case Step::Dump: {
        Bytes buffer(kTwoMiB, 0);
        int32_t length = 0;
        const int32_t result = Dump(link_, buffer, length, IgnoreProgress, Cancel(), 0, 0);
        // The whole 2 MiB buffer is kept, not cut to length, so a dump that stops early leaves
        // zeros and does not equal flash_.
        dumped_ = buffer;
        return result;
      }
    }
    // Reached only for a value outside Step's enumerators.
    return -1;
  }
  Bytes dumped_;
};

// The flow runs up to the step under test with the fault switched on from the start; the
// steps before it must not be touched by the fault.
TEST_P(BoxFaults, HostMeetsTheFault) {
  sim::Config config = VersionConfig(GetParam().version);
  config.faults = GetParam().faults;
  Connect(config, GetParam().version);
  const Bytes block = Pattern(3000, 21);
  const Step step = GetParam().step;
  std::vector<Step> before;
  // Every step but Probe needs the probe first, every step past Info needs the information, and
  // Burn needs data staged, sent raw here, to burn.
  if (step != Step::Probe) {
    before.push_back(Step::Probe);
  }
  if (step != Step::Probe && step != Step::Info) {
    before.push_back(Step::Info);
  }
  if (step == Step::Burn) {
    before.push_back(Step::TransferRaw);
  }
  for (const Step earlier : before) {
    ASSERT_EQ(Run(earlier, block), RC_SUCCESS);
  }
  // The earlier steps are asserted to succeed, so a fault that fires too early fails the test
  // there rather than here.
  EXPECT_EQ(Run(step, block), GetParam().expected);
  if (step == Step::Dump) {
    EXPECT_EQ(dumped_ == flash_, GetParam().dataArrives);
    return;
  }
  const bool transfer = step == Step::Transfer || step == Step::TransferRaw;
  // Staging is the starting flash with the first staged bytes of the block over it: 1024 in
  // WrongConfirmationTwice, 2048 in SilentAfterTwoKiB, 0 where the row leaves it unset.
  if (transfer && GetParam().expected != RC_SUCCESS) {
    // Nothing is burnt after a failed transfer; the box holds only the packages it accepted.
    Bytes staged = flash_;
    std::copy_n(block.begin(), GetParam().staged, staged.begin());
    EXPECT_EQ(box_->Staging(), staged);
  } else if (transfer) {
    // A successful transfer is burnt here, so each successful transfer row ends with the block in
    // flash.
    ASSERT_EQ(Burn(link_, 3000, IgnoreProgress), RC_SUCCESS);
  }
  Bytes burnt = flash_;
  std::copy(block.begin(), block.end(), burnt.begin());
  // The Probe, Info and Burn rows all have dataArrives false, so their flash must be untouched.
  EXPECT_EQ(box_->Flash(), GetParam().dataArrives ? burnt : flash_);
}

// In this table one rejected package, rejected head or wrong confirmation is recovered while two
// exhaust the retries; dump corruptions short of the length faults and silence still yield the
// full flash.
INSTANTIATE_TEST_SUITE_P(
    Faults, BoxFaults,
    testing::Values(
        FaultCase{"Silent", 32, Fault([](sim::Faults& f) { f.silent = true; }), Step::Probe,
                  RC_TARGET_NOT_CONNECTED, false},
        FaultCase{"GarbledPattern", 32, Fault([](sim::Faults& f) { f.garbledPatternTries = 5; }),
                  Step::Probe, RC_SUCCESS, false},
        FaultCase{"BadInfoCrc", 32, Fault([](sim::Faults& f) { f.badInfoCrc = true; }), Step::Info,
                  RC_READ_DATA_ERROR, false},
        FaultCase{"RejectedRawPackage", 16, Fault([](sim::Faults& f) { f.rejectedPackages = 1; }),
                  Step::TransferRaw, RC_SUCCESS, true},
        FaultCase{"RejectedTwice", 16, Fault([](sim::Faults& f) { f.rejectedPackages = 2; }),
                  Step::TransferRaw, RC_RETRIES_EXHAUSTED, false},
        FaultCase{"RejectedHead", 32, Fault([](sim::Faults& f) { f.rejectedHeads = 1; }),
                  Step::Transfer, RC_SUCCESS, true},
        FaultCase{"WrongConfirmation", 33, Fault([](sim::Faults& f) { f.wrongConfirmations = 1; }),
                  Step::Transfer, RC_SUCCESS, true},
        FaultCase{"WrongConfirmationTwice", 33,
                  Fault([](sim::Faults& f) { f.wrongConfirmations = 2; }), Step::Transfer,
                  RC_RETRIES_EXHAUSTED, false, 1024},
        FaultCase{"SilentAfterTwoKiB", 32, Fault([](sim::Faults& f) { f.silentAfterKiB = 2; }),
                  Step::Transfer, RC_READ_TIMEOUT, false, 2048},
        FaultCase{"RawSilentAfterOneKiB", 16, Fault([](sim::Faults& f) { f.silentAfterKiB = 1; }),
                  Step::TransferRaw, RC_READ_TIMEOUT, false, 1024},
        FaultCase{"SilentMidDump", 33, Fault([](sim::Faults& f) { f.silentAfterKiB = 3; }),
                  Step::Dump, RC_READ_TIMEOUT, false},
        FaultCase{"BurnError", 32, Fault([](sim::Faults& f) { f.burnError = true; }), Step::Burn,
                  RC_BURN_ERROR, false},
        FaultCase{"OversizedDumpTotal", 32,
                  Fault([](sim::Faults& f) { f.oversizedDumpTotal = true; }), Step::Dump,
                  RC_DUMP_LENGTH_ERROR, false},
        FaultCase{"OversizedDumpPackage", 33,
                  Fault([](sim::Faults& f) { f.oversizedDumpPackage = true; }), Step::Dump,
                  RC_DUMP_LENGTH_ERROR, false},
        FaultCase{"DumpPackagePastEnd", 32,
                  Fault([](sim::Faults& f) { f.dumpPackagePastEnd = true; }), Step::Dump,
                  RC_DUMP_LENGTH_ERROR, false},
        FaultCase{"ResentDumpPackage", 32,
                  Fault([](sim::Faults& f) { f.resentDumpPackage = true; }), Step::Dump, RC_SUCCESS,
                  true},
        FaultCase{"CorruptDumpPackages", 32,
                  Fault([](sim::Faults& f) { f.corruptDumpPackages = 3; }), Step::Dump, RC_SUCCESS,
                  true},
        FaultCase{"BadDumpHeadCrc", 33, Fault([](sim::Faults& f) { f.badDumpHeadCrcs = 2; }),
                  Step::Dump, RC_SUCCESS, true},
        FaultCase{"MissingPlainDumpCrc", 16,
                  Fault([](sim::Faults& f) { f.missingPlainDumpCrc = true; }), Step::Dump,
                  RC_SUCCESS, true}),
    [](const testing::TestParamInfo<FaultCase>& row) { return std::string(row.param.name); });

TEST_F(FlowTest, OversizedInformationBlockIsRefusedWithoutHarm) {
  sim::Config config;
  config.faults.oversizedInfoBlock = true;
  Connect(config, 32);
  ASSERT_EQ(ComTest(link_, nullptr, Cancel()), RC_SUCCESS);
  // Only a failure is required here, not a particular code.
  EXPECT_NE(ReadTargetInfo(link_, info_), RC_SUCCESS);
  // The connection is still usable after the refusal.
  EXPECT_EQ(SetAddress(link_, 0), RC_SUCCESS);
}

// The host's burn meets a power loss: its reports stop and the reboot is not echoed; once the
// port is closed and opened again, the box connects and dumps the flash the loss left.
TEST_F(FlowTest, PowerLossMidBurnLastsUntilThePortIsClosed) {
  sim::Config config;
  // The box loses power 20 KiB into the burn.
  config.faults.powerLossAfterKiB = 20;
  Connect(config, 32);
  Probe();
  const Bytes image = sim::BuildImage(ThreeChunks(40));
  // Everything after the boot chunk, as in the whole-image flow.
  const auto size = static_cast<int32_t>(image.size() - 0x4000);
  ASSERT_EQ(SetAddress(link_, 0x4000), RC_SUCCESS);
  ASSERT_EQ(TransferRaw(link_, image.data() + 0x4000, size, IgnoreProgress, Cancel()), RC_SUCCESS);
  EXPECT_EQ(Burn(link_, size, IgnoreProgress), RC_READ_TIMEOUT);
  // With the box off, the reboot command gets no echo.
  EXPECT_EQ(Reboot(link_), RC_SEND_COMMAND_ERROR);

  // Closing and opening the port again is what switches the box back on.
  ComClose(link_.Port());
  ASSERT_TRUE(ComOpen(link_.Port(), {"COM1", platform::DefaultComDevice(1), {115200, 2, 1}}));
  Probe();
  Bytes expected = flash_;
  // Only the first 20 KiB from 0x4000 hold the new image; the rest keeps the old flash.
  std::copy_n(image.begin() + 0x4000, 20 * 1024, expected.begin() + 0x4000);
  // Guards against a new image equal to the old flash, which would let the dump match whether or
  // not the burn had run.
  ASSERT_NE(expected, flash_);
  EXPECT_EQ(DumpFlash(), expected);
}

}  // namespace
}  // namespace sim_test
