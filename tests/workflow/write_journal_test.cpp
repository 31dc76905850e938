#include "workflow/write_journal.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "box_fixture.h"
#include "platform/serial_devices.h"
#include "workflow/connect_worker.h"
#include "workflow/download_worker.h"

namespace workflow_test {
namespace {

TEST(WriteJournalTest, AnEntryStandsForItsAdapterAcrossRunsUntilStruckOut) {
  test_support::TempWorkDir dir;
  const std::string folder = (dir.Path() / "journal").string();
  ASSERT_TRUE(WriteJournal(folder).Enter("/dev/serial/by-id/usb-FTDI-A10K3X", "COM3"));
  // Another run of the tool: a journal of its own on the same folder.
  const WriteJournal later(folder);
  EXPECT_TRUE(later.Stands("/dev/serial/by-id/usb-FTDI-A10K3X"));
  EXPECT_FALSE(later.Stands("/dev/serial/by-id/usb-FTDI-B20L4Y"));
  WriteJournal(folder).StrikeOut("/dev/serial/by-id/usb-FTDI-A10K3X");
  EXPECT_FALSE(later.Stands("/dev/serial/by-id/usb-FTDI-A10K3X"));
}

TEST(WriteJournalTest, TheUsersJournalIsInTheStateFolder) {
  test_support::TempWorkDir dir;
  const std::optional<WriteJournal> journal = WriteJournal::ForUser();
  ASSERT_TRUE(journal);
  ASSERT_TRUE(WriteJournal(*journal).Enter("/dev/ttyUSB0", "COM1"));
  EXPECT_TRUE(std::filesystem::is_directory(dir.UserState() / "stbflash" / "unfinished-writes"));
}

// The burn is cut off by a power loss once it has written 2 KiB, in the middle of a chunk.
class InterruptedWriteTest : public BoxFixture {
 protected:
  void SetUp() override {
    StartBox({.faults = {.powerLossAfterKiB = 2}});
    Connect();
    events_.Clear();
    image_ = WriteFile("new.abs", sim::BuildImage(StandardChunks(7)));
  }

  WorkerFrame Journaled(ChunkChoice choice = {}) {
    WorkerFrame frame = Frame(std::move(choice));
    frame.journal = journal_;
    return frame;
  }
  bool Download(ChunkChoice choice) {
    WorkerFrame frame = Journaled(std::move(choice));
    const bool written = DownloadWorker(frame);
    job_ = frame.job;
    return written;
  }
  bool Reconnect() {
    WorkerFrame frame = Journaled();
    const bool connected = ConnectWorker(frame);
    job_ = frame.job;
    return connected;
  }

  WriteJournal journal_{(dir_.Path() / "journal").string()};
  std::string image_;
};

TEST_F(InterruptedWriteTest, IsRememberedUntilAWholeImageIsWrittenOverIt) {
  EXPECT_FALSE(Download({true, false, image_, {}}));
  EXPECT_THAT(events_.Outcome().back(), OutcomeEvent(Outcome::BurnFailed));
  EXPECT_TRUE(events_.LastOutcome().job.lastWriteUnfinished);
  EXPECT_TRUE(journal_.Stands(platform::AdapterIdentity(kPort.device)));

  // The box comes back with the chunk under way half-burnt; the next connect is told.
  ASSERT_TRUE(Reconnect());
  EXPECT_TRUE(job_.lastWriteUnfinished);

  // A single chunk written after it does not make the rest of the flash sound.
  ChunkChoice chunk;
  chunk.updateAllChunks = false;
  chunk.selections.resize(5);
  chunk.selections[4] = {WriteFile("data.bin", std::vector<uint8_t>(16, 0x5A)), 0,
                         static_cast<int32_t>(job_.targetInfo.chunks[4].length + 16), 0};
  EXPECT_TRUE(Download(chunk));
  EXPECT_TRUE(job_.lastWriteUnfinished);
  EXPECT_TRUE(journal_.Stands(platform::AdapterIdentity(kPort.device)));

  // The whole image does.
  EXPECT_TRUE(Download({true, false, image_, {}}));
  EXPECT_FALSE(job_.lastWriteUnfinished);
  EXPECT_FALSE(journal_.Stands(platform::AdapterIdentity(kPort.device)));
  ASSERT_TRUE(Reconnect());
  EXPECT_FALSE(job_.lastWriteUnfinished);
}

TEST_F(InterruptedWriteTest, AWriteThatFinishesLeavesNoEntry) {
  StartBox();
  EXPECT_TRUE(Download({true, false, image_, {}}));
  EXPECT_FALSE(journal_.Stands(platform::AdapterIdentity(kPort.device)));
  EXPECT_FALSE(job_.lastWriteUnfinished);
}

}  // namespace
}  // namespace workflow_test
