#include "workflow/job_thread.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "box_fixture.h"
#include "workflow/connect_worker.h"
#include "workflow/upload_job.h"

namespace workflow_test {
namespace {

using namespace std::chrono_literals;

class JobGroupTest : public BoxFixture {
 protected:
  JobGroup jobs_{link_};
};

TEST_F(JobGroupTest, FinishAllStopsAJobAtItsNextCheck) {
  StartBox({.faults = {.silent = true}});  // a probe of 100 tries, each waiting for an echo
  std::promise<void> probing;
  std::promise<void> release;
  events_.onEvent = [&probing, released = release.get_future().share()](const std::string& event) {
    if (event == "try:2") {
      probing.set_value();
      released.wait();
    }
  };
  jobs_.Start([this](std::stop_token stop) {
    WorkerFrame frame{link_, events_, kPort, std::move(stop)};
    ConnectWorker(frame);
  });
  probing.get_future().wait();
  jobs_.StopAll();
  release.set_value();
  EXPECT_TRUE(jobs_.FinishAll(kJobStopLimit));
  EXPECT_THAT(events_.Outcome(),
              testing::ElementsAre(RecordedBox(OP_COMTEST, STEP_CONNECT_STB, RC_USER_CANCELED),
                                   OutcomeEvent(Outcome::ProbeFailed)));
  EXPECT_LT(events_.Bar("try").size(), 100u) << "the probe stopped before its last try";
  EXPECT_FALSE(line_.IsOpen());
}

// A burn has no check: a job inside such a step is made to give up its line once the limit has
// run out, and the line serves the next job again.
TEST_F(JobGroupTest, AJobNoCheckStopsGivesUpItsLineAfterTheLimit) {
  StartBox();
  std::atomic<bool> gaveUp{false};
  std::promise<void> started;
  jobs_.Start([this, &gaveUp, &started](std::stop_token) {
    uint8_t byte = 0;
    started.set_value();
    // Reads that nothing answers and nothing stops, but an abandoned line.
    while (!ComRead(link_->Port(), &byte, 1, 1)) {
      if (link_->Port().Abandoned()) {
        gaveUp = true;
        return;
      }
      std::this_thread::sleep_for(1ms);
    }
  });
  started.get_future().wait();
  EXPECT_FALSE(jobs_.FinishAll(20ms));
  EXPECT_TRUE(gaveUp);
  EXPECT_FALSE(link_->Port().Abandoned()) << "the line serves the next job";
  Connect();
}

// A connect started while a stopped upload is still ending waits until that upload has given
// the port back; the upload's stop does not reach the connect.
TEST_F(JobGroupTest, AJobStartedWhileAnotherEndsWaitsForItsTurn) {
  StartBox();
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::promise<void> reached;
  events_.onEvent = [released, &reached](const std::string& event) {
    if (event == "begin:Probe") {
      reached.set_value();
      released.wait();
    }
  };
  std::stop_source upload = jobs_.Start([this](std::stop_token stop) {
    WorkerFrame frame{link_, events_, kPort, std::move(stop)};
    UploadWorker(frame, (dir_.Path() / "dump.bin").string());
  });
  reached.get_future().wait();  // the upload holds the port, in the middle of its job

  upload.request_stop();
  RecordingEvents connect;
  jobs_.Start([this, &connect](std::stop_token stop) {
    WorkerFrame frame{link_, connect, kPort, std::move(stop)};
    ConnectWorker(frame);
  });
  std::this_thread::sleep_for(100ms);
  EXPECT_THAT(connect.Events(), testing::ElementsAre()) << "the connect must not start meanwhile";

  release.set_value();
  jobs_.JoinAll();
  EXPECT_EQ(events_.Outcome(), std::vector<std::string>{OutcomeEvent(Outcome::Cancelled)});
  EXPECT_EQ(connect.Outcome(), std::vector<std::string>{OutcomeEvent(Outcome::Succeeded)});
  EXPECT_EQ(connect.LastOutcome().job.targetInfo.chunkCount, 5u);
}

}  // namespace
}  // namespace workflow_test
