// What a download does besides writing when asked: the read-back after the burn, the copy of
// the flash before anything is written, and sending only the chunks that changed.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "box_fixture.h"
#include "support/error_block.h"
#ifndef _WIN32
#include "support/file_size_limit.h"
#endif
#include "workflow/changed_chunks.h"
#include "workflow/download_worker.h"

namespace workflow_test {
namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;

// Builds the dump command as the box receives it; for example, Dump(16, 8) gives "dump 16 8".
std::string Dump(uint32_t address, size_t count) {
  return "dump " + std::to_string(address) + " " + std::to_string(count);
}

class SafeguardTest : public BoxFixture {
 protected:
  void StartConnected(sim::Config config = {}) {
    StartBox(config);
    Connect();
    // Clearing drops the events recorded during the connect, so each test sees only those of its
    // own download.
    events_.Clear();
  }

  bool Download(ChunkChoice choice) {
    WorkerFrame frame = Frame(std::move(choice));
    return DownloadWorker(frame);
  }

  ChunkChoice WholeImage(const std::vector<uint8_t>& image) {
    // The choice holds the image file and no per-chunk selections; the tests expect it to write
    // the whole file from address 0.
    return {true, true, WriteFile("new.abs", image), {}};
  }

  // The kernel chunk alone, from an image that holds it.
  ChunkChoice KernelFrom(const std::vector<uint8_t>& image) {
    ChunkChoice choice;
    choice.updateAllChunks = false;
    choice.selections.resize(offsets_.size());
    // Index 2 is the kernel, as the verify failure at offsets_[2] + 300 names it. Its extent runs
    // up to the offset of the next chunk.
    const uint32_t extent = offsets_[3] - offsets_[2];
    choice.selections[2] = {WriteFile("new.abs", image), offsets_[2], int32_t(extent), 1};
    return choice;
  }

  // Holds the offset of each chunk in the standard layout. The tests index them 0 to 4 and
  // subtract neighbouring offsets to get chunk extents.
  const std::vector<uint32_t> offsets_ = ChunkOffsets(StandardChunks());
  const std::vector<uint8_t> newImage_ = sim::BuildImage(StandardChunks(7));
};

// Runs for each box version in the instantiation below: 16, 32 and 33.
class VerifyTest : public SafeguardTest, public testing::WithParamInterface<uint32_t> {
 protected:
  sim::Config Version() const {
    sim::Config config;
    config.version = GetParam();
    // Only version 33 announces itself. For 16 and 32, the version depends on what SetUp gives the
    // line.
    config.announceVersion = GetParam() > 32;
    // The smallest flash: below the packet version the read-back is a dump of all of it.
    config.flashType = 1;
    return config;
  }
  void SetUp() override {
    // The line speaks the version the box does: 16 as setting.txt would choose it.
    link_->SetProtocolVersion(GetParam() == 16 ? 16 : 32);
  }
};

TEST_P(VerifyTest, AWholeImageReadsBackAsSent) {
  StartConnected(Version());
  ChunkChoice choice = WholeImage(newImage_);
  choice.verifyAfterBurn = true;
  EXPECT_TRUE(Download(choice));
  EXPECT_THAT(events_.Outcome(), ElementsAre(OutcomeEvent(Outcome::Succeeded)));
  EXPECT_EQ(events_.Bar("verify").back(), 100);
  EXPECT_EQ(box_->Flash(), FlashWith(0, newImage_));
  // Version 16 reads back with a bare dump of the whole flash. The later versions give the start
  // and the byte count, for example "dump 0 <size of newImage_>".
  const std::string readBack = GetParam() == 16 ? "dump" : Dump(0, newImage_.size());
  EXPECT_THAT(DownloadCommands(),
              ElementsAre("address 0", "transferraw " + std::to_string(newImage_.size()), "burn",
                          readBack, "reboot"));
}

TEST_P(VerifyTest, AChunkReadsBackAsSent) {
  StartConnected(Version());
  ChunkChoice choice = KernelFrom(newImage_);
  choice.verifyAfterBurn = true;
  EXPECT_TRUE(Download(choice));
  EXPECT_THAT(events_.Outcome(), ElementsAre(OutcomeEvent(Outcome::Succeeded)));
  const std::vector<std::string> commands = DownloadCommands();
  // Guards the index below: the read-back is expected to be the second-to-last command, just
  // before the reboot.
  ASSERT_GE(commands.size(), 2u);
  EXPECT_EQ(commands[commands.size() - 2],
            GetParam() == 16 ? "dump" : Dump(offsets_[2], offsets_[3] - offsets_[2]));
}

TEST_P(VerifyTest, ACorruptBurnIsCaughtWithItsAddressAndChunk) {
  sim::Config config = Version();
  // The fault lies 300 bytes past the kernel's start, so it falls inside chunk index 2 and the box
  // is expected to name "kernel".
  const uint32_t wrong = offsets_[2] + 300;
  config.faults.corruptBurnAddress = wrong;
  StartConnected(config);
  ChunkChoice choice = WholeImage(newImage_);
  choice.verifyAfterBurn = true;
  EXPECT_FALSE(Download(choice));
  char text[64];
  // %08X pads the address to eight hex digits, so an address of 4660 prints as 0x00001234.
  std::snprintf(text, sizeof text, "Verify failed at 0x%08X (chunk \"kernel\").", wrong);
  EXPECT_THAT(events_.Outcome(), ElementsAre(BoxEvent({text, "Error", MessageIcon::Error}),
                                             OutcomeEvent(Outcome::VerifyFailed)));
  char remark[32];
  std::snprintf(remark, sizeof remark, "Flash differs at 0x%08X", wrong);
  // The error log gets the verify block with the flash remark, in the file form that AsTextFile
  // gives it.
  EXPECT_EQ(dir_.ReadFile(kErrorLogName),
            test_support::AsTextFile(
                test_support::ErrorBlock(OP_VERIFY, STEP_CHECK_RESULT, RC_BURN_ERROR, remark)));
  EXPECT_EQ(DownloadCommands().back(), "reboot") << "rebooted as after any failed download";
}

INSTANTIATE_TEST_SUITE_P(Versions, VerifyTest, testing::Values(16u, 32u, 33u));

// The backup dump must come before any address or transfer command, and the saved file must equal
// the flash as it was before the burn.
TEST_F(SafeguardTest, TheBackupHoldsTheOldFlashAndComesFirst) {
  StartConnected();
  ChunkChoice choice = WholeImage(newImage_);
  choice.backupPath = (dir_.Path() / "before.abs").string();
  EXPECT_TRUE(Download(choice));
  EXPECT_EQ(dir_.ReadFile("before.abs"), std::string(flash_.begin(), flash_.end()));
  // With a count of 0, the dump still yields the whole old flash, as the file comparison above
  // shows.
  EXPECT_THAT(DownloadCommands(),
              ElementsAre("dump 0 0", "address 0",
                          "transferraw " + std::to_string(newImage_.size()), "burn", "reboot"));
  EXPECT_EQ(events_.Bar("backup").back(), 100);
  EXPECT_EQ(box_->Flash(), FlashWith(0, newImage_));
}

TEST_F(SafeguardTest, AFailedBackupWritesNothing) {
  sim::Config config;
  // The box goes silent after 2 KiB of the dump, so the backup cannot finish and no write command
  // may follow it.
  config.faults.silentAfterKiB = 2;
  StartConnected(config);
  ChunkChoice choice = WholeImage(newImage_);
  choice.backupPath = (dir_.Path() / "before.abs").string();
  EXPECT_FALSE(Download(choice));
  const std::vector<std::string> outcome = events_.Outcome();
  ASSERT_EQ(outcome.size(), 2u);
  // Only the start of the box is checked: an empty caption, the warning icon and the dump module
  // line of the error block.
  EXPECT_THAT(outcome[0], testing::StartsWith("box:|warning|Module:\t\tdump\n"));
  EXPECT_EQ(outcome[1], OutcomeEvent(Outcome::BackupFailed));
  EXPECT_THAT(DownloadCommands(), ElementsAre("dump 0 0"));
  EXPECT_EQ(box_->Flash(), flash_);
  EXPECT_FALSE(std::filesystem::exists(dir_.Path() / "before.abs"))
      << "no empty file is left to look like a copy";
}

// A file size limit stands in for a full disk on Linux.
#ifndef _WIN32
// A disk that fills up while the copy is saved: the old copy keeps its bytes, nothing is left
// beside it, nothing is written to the box, and the system's reason goes with the outcome.
TEST_F(SafeguardTest, ABackupOntoAFullDiskKeepsTheOldCopyAndWritesNothing) {
  StartConnected();
  // An existing backup file must keep its bytes when saving the new copy fails.
  dir_.WriteFile("before.abs", "last week's copy");
  ChunkChoice choice = WholeImage(newImage_);
  choice.backupPath = (dir_.Path() / "before.abs").string();
  {
    // The limit object exists only inside this block, so the checks below run without it.
    const test_support::FileSizeLimit fullDisk(4096);
    EXPECT_FALSE(Download(choice));
  }
  EXPECT_THAT(events_.Outcome(),
              ElementsAre(BoxEvent({"Can not write file!", "Error", MessageIcon::Error}),
                          OutcomeEvent(Outcome::BackupFailed)));
  EXPECT_EQ(events_.LastOutcome().fileProblem, "File too large");
  EXPECT_EQ(dir_.ReadFile("before.abs"), "last week's copy");
  // Only the old copy and the image remain, with no partial file left beside them.
  EXPECT_EQ(test_support::FolderEntries(dir_.Path()),
            (std::set<std::string>{"before.abs", "new.abs"}));
  // The dump completes and is followed by a reboot; no address, transfer or burn command is sent.
  EXPECT_THAT(DownloadCommands(), ElementsAre("dump 0 0", "reboot"));
  EXPECT_EQ(box_->Flash(), flash_);
}
#endif

TEST_F(SafeguardTest, ABackupOverTheImageIsRefusedBeforeAnythingIsRead) {
  StartConnected();
  ChunkChoice choice = WholeImage(newImage_);
  // The backup path is the image path, so saving the backup would overwrite the image that is
  // about to be written.
  choice.backupPath = choice.imagePath;
  EXPECT_FALSE(Download(choice));
  EXPECT_THAT(events_.Outcome(),
              ElementsAre(BoxEvent({"The backup file is a file to be written: choose another one.",
                                    "Error", MessageIcon::Error}),
                          OutcomeEvent(Outcome::BackupFailed)));
  // Nothing is dumped and the only command is the reboot; the image file must keep its bytes.
  EXPECT_THAT(DownloadCommands(), ElementsAre("reboot"));
  EXPECT_EQ(dir_.ReadFile("new.abs"), std::string(newImage_.begin(), newImage_.end()));
}

// An image that differs from the box only in the kernel chunk.
std::vector<sim::ChunkDescription> WithNewKernel() {
  std::vector<sim::ChunkDescription> chunks = StandardChunks();
  // Only the seed changes, not the size, so the chunk table still matches the box's, as the next
  // test asserts.
  chunks[2].payloadSeed = 99;
  return chunks;
}

TEST_F(SafeguardTest, ChangedOnlySendsTheChangedChunkAndThoseWithoutACrc) {
  StartConnected();
  const std::vector<uint8_t> image = sim::BuildImage(WithNewKernel());
  const ChangedChunks plan = PlanChangedChunks(job_, WriteFile("new.abs", image));
  ASSERT_TRUE(plan.tablesMatch) << plan.mismatch;
  // Config and root are sent although they did not change. Data and the first chunk are left as
  // they are on the box.
  EXPECT_THAT(plan.sentNames, ElementsAre("config", "kernel", "root"));
  EXPECT_TRUE(Download(plan.choice));
  // Each sent chunk goes as its own transfer, sized by its extent. For config, the size is its
  // payload plus 128.
  EXPECT_THAT(DownloadCommands(),
              ElementsAre("address 0", MoveCommand(kBootChunkId, offsets_[1]),
                          "transfer " + std::to_string(StandardChunks()[1].payloadSize + 128),
                          "transfer " + std::to_string(offsets_[3] - offsets_[2]),
                          "transfer " + std::to_string(offsets_[4] - offsets_[3]),
                          MoveCommand(kDataId, 0), "burn", "reboot"));
  // The flash ends up equal to the whole new image, which shows that the chunks not sent already
  // matched.
  EXPECT_EQ(box_->Flash(), FlashWith(0, image));
}

TEST_F(SafeguardTest, ChangedOnlyTrustsNoStaleCrc) {
  sim::Config config;
  config.faults.staleCrcs = true;
  StartConnected(config);
  const ChangedChunks plan =
      PlanChangedChunks(job_, WriteFile("new.abs", sim::BuildImage(StandardChunks())));
  ASSERT_TRUE(plan.tablesMatch);
  // The image matches the box, yet with stale CRCs the data chunk is planned as well.
  EXPECT_THAT(plan.sentNames, ElementsAre("config", "kernel", "root", "data"));
}

TEST_F(SafeguardTest, ChangedOnlyNeedsTheBoxsChunkTable) {
  StartConnected();
  std::vector<sim::ChunkDescription> moved = StandardChunks();
  moved[2].payloadSize += 4096;  // the kernel grows past its place
  const ChangedChunks plan = PlanChangedChunks(job_, WriteFile("new.abs", sim::BuildImage(moved)));
  // If a chunk moves or the chunk count differs, the plan reports no match, and the mismatch text
  // says why.
  EXPECT_FALSE(plan.tablesMatch);
  EXPECT_THAT(plan.mismatch, testing::HasSubstr("kernel"));

  std::vector<sim::ChunkDescription> fewer = StandardChunks();
  fewer.pop_back();
  const ChangedChunks shorter =
      PlanChangedChunks(job_, WriteFile("fewer.abs", sim::BuildImage(fewer)));
  EXPECT_FALSE(shorter.tablesMatch);
  // Dropping the last chunk leaves 4 against the box's 5, and the message gives both counts.
  EXPECT_EQ(shorter.mismatch, "the image has 4 chunks, the box 5");
}

TEST_F(SafeguardTest, ChangedOnlyTrustsNoTableAfterAnUnfinishedWrite) {
  StartConnected();
  // The flag marks an earlier write that was cut off. The plan then refuses to compare tables,
  // even for an image whose only change is the kernel.
  job_.lastWriteUnfinished = true;
  const ChangedChunks plan =
      PlanChangedChunks(job_, WriteFile("new.abs", sim::BuildImage(WithNewKernel())));
  EXPECT_FALSE(plan.tablesMatch);
  EXPECT_EQ(plan.mismatch, "the last write on this port did not finish");
}

}  // namespace
}  // namespace workflow_test
