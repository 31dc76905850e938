#include "workflow/upload_job.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>

#include "box_fixture.h"

namespace workflow_test {
namespace {

using testing::ElementsAre;

const std::vector<std::string> kAllSteps = {
    StepEvent(UploadStep::OpenPort),    StepEvent(UploadStep::OpenPortFinished),
    StepEvent(UploadStep::TestPort),    StepEvent(UploadStep::TestPortFinished),
    StepEvent(UploadStep::StartUpload), StepEvent(UploadStep::UploadFinished),
    StepEvent(UploadStep::SaveData),    StepEvent(UploadStep::SaveDataFinished)};

std::vector<std::string> Steps(const std::vector<std::string>& events) {
  std::vector<std::string> steps;
  std::copy_if(events.begin(), events.end(), std::back_inserter(steps),
               [](const std::string& event) { return event.starts_with("step:"); });
  return steps;
}

class UploadJobTest : public BoxFixture {
 protected:
  std::string ReadOutput() const { return dir_.ReadFile("dump.bin"); }
  std::string OutputPath() const { return (dir_.Path() / "dump.bin").string(); }

  // Starts an upload into dump.bin and waits for its worker to end.
  std::shared_ptr<UploadJob> Upload() {
    auto upload = std::make_shared<UploadJob>(OutputPath(), link_, kPort, panel_);
    upload->StartUpload();
    upload->Wait();
    return upload;
  }

  std::shared_ptr<RecordingUploadView> panel_ = std::make_shared<RecordingUploadView>();
};

TEST_F(UploadJobTest, WritesExactlyTheDumpedBytes) {
  StartBox();
  dir_.WriteFile("dump.bin", "old contents that must go");
  const std::shared_ptr<UploadJob> upload = Upload();
  const std::string written = ReadOutput();
  const std::vector<uint8_t>& flash = box_->Flash();
  EXPECT_EQ(written, std::string(flash.begin(), flash.end()));
  EXPECT_EQ(Steps(panel_->Events()), kAllSteps);
  EXPECT_EQ(panel_->Events().back(), "finish");
  EXPECT_EQ(upload->FlashInformation().chunkCount, 5u);
  EXPECT_TRUE(box_->Rebooted());
  EXPECT_FALSE(line_.IsOpen());
  EXPECT_EQ(link_->GetCancelFlag(), 0);
}

TEST_F(UploadJobTest, AnEmptyFlashGivesAnEmptyFile) {
  sim::Config noFlash;
  noFlash.flashType = 0;  // a type without a size: the box keeps the (empty) contents given
  StartBox(noFlash, std::vector<uint8_t>{});
  dir_.WriteFile("dump.bin", "old");
  Upload();
  EXPECT_EQ(ReadOutput(), "");
  EXPECT_EQ(panel_->Outcome(), std::vector<std::string>{"finish"});
}

TEST_F(UploadJobTest, NoOutputPathAsksForOne) {
  StartBox();
  auto upload = std::make_shared<UploadJob>("", link_, kPort, panel_);
  upload->StartUpload();
  upload->Wait();
  EXPECT_THAT(panel_->Events(),
              ElementsAre(BoxEvent({"Please enter file!", "Warning", MessageIcon::Warning})));
  EXPECT_TRUE(line_.HostBytes().empty());
}

TEST_F(UploadJobTest, AFileThatCanNotBeCreatedEmptiesThePath) {
  StartBox();
  auto upload =
      std::make_shared<UploadJob>((dir_.Path() / "no/such/dir.bin").string(), link_, kPort, panel_);
  upload->StartUpload();
  upload->Wait();
  EXPECT_THAT(panel_->Events(),
              ElementsAre(BoxEvent({"Can not open file!", "Warning", MessageIcon::Warning})));
  EXPECT_EQ(upload->OutputPath(), "");
}

TEST_F(UploadJobTest, MissingPortIsReportedWithItsOwnCaptionWhereAndWhy) {
  StartBox();
  line_.SetDevicePresent(false);
  Upload();
  // The box's own text, then the port, its device and the system's reason (and a hint).
  EXPECT_THAT(
      panel_->Events(),
      ElementsAre(StepEvent(UploadStep::OpenPort),
                  testing::StartsWith(BoxEvent({"Can not open serial port!\n\n"
                                                "COM1 \u2192 /dev/ttyS0: No such file or directory",
                                                "Error", MessageIcon::None}))));
  EXPECT_FALSE(std::filesystem::exists(OutputPath()))
      << "the file made to test that it can be written is removed again";
}

TEST_F(UploadJobTest, SilentTargetShowsTheRecordedFailure) {
  StartBox({.faults = {.silent = true}});
  Upload();
  EXPECT_EQ(panel_->Outcome(),
            std::vector<std::string>{RecordedBox(OP_COMTEST, STEP_CONNECT_STB,
                                                 RC_TARGET_NOT_CONNECTED, "", MessageIcon::None)});
  EXPECT_FALSE(line_.IsOpen());
}

// "Cancel" raised from the panel while the worker is at a given point.
struct CancelCase {
  const char* name;
  std::string at;  // the panel event during which the user cancels
  bool silent;
};

void PrintTo(const CancelCase& row, std::ostream* os) {
  *os << row.name;
}

class UploadCancelTest : public UploadJobTest, public testing::WithParamInterface<CancelCase> {};

TEST_P(UploadCancelTest, EndsWithoutAMessageAndKeepsTheOldFile) {
  const CancelCase& c = GetParam();
  StartBox({.faults = {.silent = c.silent}});
  dir_.WriteFile("dump.bin", "old");
  auto upload = std::make_shared<UploadJob>(OutputPath(), link_, kPort, panel_);
  panel_->onEvent = [&c, cancel = std::weak_ptr(upload)](const std::string& event) {
    if (event.starts_with(c.at)) {
      cancel.lock()->Cancel();
    }
  };
  upload->StartUpload();
  upload->Wait();
  EXPECT_EQ(panel_->Outcome(), std::vector<std::string>{});
  EXPECT_EQ(ReadOutput(), "old");
  EXPECT_FALSE(box_->Rebooted());
  EXPECT_FALSE(line_.IsOpen());
  EXPECT_EQ(link_->GetCancelFlag(), 0) << "the worker clears the flag when it ends";
}

INSTANTIATE_TEST_SUITE_P(
    Points, UploadCancelTest,
    testing::Values(CancelCase{"DuringTheProbe", StepEvent(UploadStep::TestPort), true},
                    CancelCase{"DuringTheDump", "upload:", false}),
    [](const testing::TestParamInfo<CancelCase>& row) { return row.param.name; });

TEST_F(UploadJobTest, CancelAfterTheEndLeavesNoFlagForTheNextJob) {
  StartBox();
  const std::shared_ptr<UploadJob> upload = Upload();
  upload->Cancel();
  EXPECT_EQ(link_->GetCancelFlag(), 0);
}

TEST_F(UploadJobTest, ADetachedPanelIsNotTouchedAgain) {
  StartBox();
  auto upload = std::make_shared<UploadJob>(OutputPath(), link_, kPort, panel_);
  panel_->onEvent = [detach = std::weak_ptr(upload)](const std::string& event) {
    if (event == StepEvent(UploadStep::OpenPortFinished)) {
      detach.lock()->Detach();
    }
  };
  upload->StartUpload();
  upload->Wait();
  EXPECT_THAT(panel_->Events(), ElementsAre(StepEvent(UploadStep::OpenPort),
                                            StepEvent(UploadStep::OpenPortFinished)));
  EXPECT_EQ(ReadOutput().size(), box_->Flash().size()) << "the upload itself went on";
}

// A connect started while a cancelled upload is still ending waits until that upload has
// given the port back; the upload's cancel does not reach the connect's probe.
TEST_F(UploadJobTest, AJobStartedWhileAnUploadEndsWaitsForIt) {
  StartBox();
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::promise<void> reached;
  panel_->onEvent = [released, &reached](const std::string& event) {
    if (event == StepEvent(UploadStep::TestPort)) {
      reached.set_value();
      released.wait();
    }
  };
  auto upload = std::make_shared<UploadJob>(OutputPath(), link_, kPort, panel_);
  upload->StartUpload();
  reached.get_future().wait();  // the upload holds the port, in the middle of its job

  upload->Cancel();
  WorkerThread connect = StartConnectWorker(Frame());
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_THAT(view_->Events(), ElementsAre()) << "the connect must not start meanwhile";

  release.set_value();
  upload->Wait();
  connect.Join();
  EXPECT_EQ(panel_->Outcome(), std::vector<std::string>{});
  EXPECT_EQ(view_->Outcome(), std::vector<std::string>{PostEvent(UM_CONNECT_DONE)});
  EXPECT_EQ(view_->PostedJob().targetInfo.chunkCount, 5u);
}

TEST(WorkerThreadTest, AHandleDroppedWhileItsThreadRunsDoesNotEndTheProcess) {
  std::promise<void> release;
  auto finished = std::make_shared<std::promise<void>>();
  std::future<void> done = finished->get_future();
  {
    WorkerThread worker = WorkerThread::Start([gate = release.get_future().share(), finished] {
      gate.wait();
      finished->set_value();
    });
    WorkerThread replaced = WorkerThread::Start([] {});
    replaced = std::move(worker);  // the first thread of `replaced` is detached, not joined
  }
  release.set_value();
  done.wait();
}

}  // namespace
}  // namespace workflow_test
