// Jobs on different lines share nothing: a download, an upload and a failing connect run at the
// same time in one process, each on its own line to its own box, and each keeps its own error
// record and log.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "box_fixture.h"
#include "support/error_block.h"
#include "workflow/connect_worker.h"
#include "workflow/download_worker.h"
#include "workflow/upload_job.h"

namespace workflow_test {
namespace {

using testing::ElementsAre;

// One line to one simulated box, with the events its jobs report and a log of its own.
struct Bench {
  // link is built from line and logPath, both constructed before it by declaration order. Each
  // bench's log path is its own, so errors stay per line.
  Bench(const std::filesystem::path& folder, const std::string& name, sim::Config config,
        std::vector<uint8_t> flash)
      : logPath((folder / ("ErrorInfo-" + name + ".log")).string()),
        box(std::move(flash), config),
        target(box),
        link(std::make_shared<Link>(line, line, logPath)) {
    // Joins this bench's line to its own box only once both exist.
    line.SetTarget(&target);
  }

  WorkerFrame Frame(UpgradeJob job = {}, ChunkChoice choice = {}) {
    // Every bench uses the same port names; the benches differ only in their link.
    return {link, events, {"COM1", "/dev/ttyS0", {}}, {}, std::move(job), std::move(choice)};
  }

  std::string logPath;
  sim::Bootloader box;
  sim::VirtualTarget target;
  platform::VirtualLine line;
  std::shared_ptr<Link> link;
  RecordingEvents events;
};

std::vector<uint8_t> Flash(uint8_t seed) {
  std::vector<uint8_t> flash = sim::BuildImage(StandardChunks(seed));
  // The seed makes each box's contents differ; the rest of flash is 0xFF up to the default flash
  // size.
  flash.resize(sim::FlashSizeForType(sim::Config{}.flashType), 0xFF);
  return flash;
}

// Connects, then writes image whole with the bootloader.
void DownloadWholeImage(Bench& bench, const std::string& image) {
  WorkerFrame connect = bench.Frame();
  // An ASSERT failure returns from this function before the download.
  ASSERT_TRUE(ConnectWorker(connect));
  // The connect's job carries the target info that the download relies on.
  WorkerFrame download = bench.Frame(connect.job, {true, true, image, {}});
  EXPECT_TRUE(DownloadWorker(download));
}

class ParallelJobsTest : public BoxFixture {};

TEST_F(ParallelJobsTest, JobsOnTwoLinesRunSideBySideAndAFailureStaysOnItsOwnLine) {
  Bench writing(dir_.Path(), "writing", {}, Flash(1));
  Bench reading(dir_.Path(), "reading", {}, Flash(2));
  Bench failing(dir_.Path(), "failing", {.faults = {.silent = true}}, Flash(3));
  const std::vector<uint8_t> image = sim::BuildImage(StandardChunks(9));
  const std::string imagePath = WriteFile("new.abs", image);
  const std::string dumpPath = (dir_.Path() / "dump.bin").string();
  // Snapshot taken before the upload runs, for comparison with the dump.
  const std::vector<uint8_t> readFlash = reading.box.Flash();

  std::thread upload([&] {
    WorkerFrame frame = reading.Frame();
    EXPECT_TRUE(UploadWorker(frame, dumpPath));
  });
  std::thread download([&] { DownloadWholeImage(writing, imagePath); });
  WorkerFrame connect = failing.Frame();
  // This runs on the main thread while the two other jobs run on theirs; the silent box makes the
  // connect fail.
  EXPECT_FALSE(ConnectWorker(connect));
  download.join();
  upload.join();

  std::vector<uint8_t> written = image;
  // All benches share one flash size, so the image is padded to the reading box's size.
  written.resize(readFlash.size(), 0xFF);
  EXPECT_EQ(writing.box.Flash(), written);
  EXPECT_THAT(writing.events.Outcome(),
              ElementsAre(OutcomeEvent(Outcome::Succeeded), OutcomeEvent(Outcome::Succeeded)));
  EXPECT_EQ(dir_.ReadFile("dump.bin"), std::string(readFlash.begin(), readFlash.end()));
  EXPECT_EQ(reading.events.Outcome(), std::vector<std::string>{OutcomeEvent(Outcome::Succeeded)});
  EXPECT_THAT(failing.events.Outcome(),
              ElementsAre(RecordedBox(OP_COMTEST, STEP_CONNECT_STB, RC_TARGET_NOT_CONNECTED),
                          OutcomeEvent(Outcome::ProbeFailed)));

  // Successful jobs leave no log file, and no log under the shared default name appears.
  EXPECT_FALSE(std::filesystem::exists(writing.logPath));
  EXPECT_FALSE(std::filesystem::exists(reading.logPath));
  EXPECT_EQ(writing.link->Errors().LastError().code, RC_SUCCESS);
  EXPECT_EQ(reading.link->Errors().LastError().code, RC_SUCCESS);
  EXPECT_EQ(dir_.ReadFile("ErrorInfo-failing.log"),
            test_support::AsTextFile(
                test_support::ErrorBlock(OP_COMTEST, STEP_CONNECT_STB, RC_TARGET_NOT_CONNECTED)));
  EXPECT_FALSE(std::filesystem::exists(dir_.Path() / kErrorLogName));
}

}  // namespace
}  // namespace workflow_test
