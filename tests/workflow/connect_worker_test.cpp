#include "workflow/connect_worker.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "box_fixture.h"
#include "workflow/job_line.h"

namespace workflow_test {
namespace {

using testing::ElementsAre;

class ConnectWorkerTest : public BoxFixture {
 protected:
  bool RunConnect() {
    WorkerFrame frame = Frame();
    const bool connected = ConnectWorker(frame);
    job_ = frame.job;
    return connected;
  }
};

std::array<uint8_t, 16> VersionBytes(const std::string& text) {
  std::array<uint8_t, 16> bytes{};
  std::copy(text.begin(), text.end(), bytes.begin());
  return bytes;
}

TEST_F(ConnectWorkerTest, FillsTheFlashInformationAndTheBootVersion) {
  StartBox();
  EXPECT_TRUE(RunConnect());
  EXPECT_THAT(view_->Events(),
              ElementsAre("status:", "status:Test serial port ", "status:Test serial port .",
                          "status:Get Flash Chunk Information", PostEvent(UM_CONNECT_DONE)));
  const TargetInfo& info = job_.targetInfo;
  ASSERT_EQ(info.chunkCount, 5u);
  const std::vector<sim::ChunkDescription> chunks = StandardChunks();
  const std::vector<uint32_t> offsets = ChunkOffsets(chunks);
  for (size_t i = 0; i < chunks.size(); ++i) {
    EXPECT_EQ(info.chunks[i].id, chunks[i].id);
    EXPECT_STREQ(info.chunks[i].name, chunks[i].name.c_str());
    EXPECT_EQ(info.chunks[i].nextOffset, i + 1 < chunks.size() ? offsets[i + 1] - offsets[i] : 0);
  }
  EXPECT_EQ(job_.bootVersionText, VersionBytes("B1.00"));
  EXPECT_FALSE(line_.IsOpen()) << "the worker closes the port before its message";
  EXPECT_EQ(view_->PostedJob().targetInfo.chunkCount, 5u) << "what it learnt goes with it";
}

TEST_F(ConnectWorkerTest, ASecondConnectReplacesTheBootVersionEntirely) {
  std::vector<sim::ChunkDescription> first = StandardChunks();
  first[0].version = "LONGVERSION1234";
  StartBox({}, sim::BuildImage(first));
  Connect();
  EXPECT_EQ(job_.bootVersionText, VersionBytes("LONGVERSION1234"));

  std::vector<sim::ChunkDescription> second = StandardChunks();
  second[0].version = "V2";
  second.resize(2);
  StartBox({}, sim::BuildImage(second));
  RunConnect();
  EXPECT_EQ(job_.bootVersionText, VersionBytes("V2"));
  EXPECT_EQ(job_.targetInfo.chunkCount, 2u);
}

TEST_F(ConnectWorkerTest, NoChunkLeavesTheBootVersionAllZero) {
  job_.bootVersionText.fill(0x55);
  StartBox({}, std::vector<uint8_t>{});
  RunConnect();
  EXPECT_EQ(job_.targetInfo.chunkCount, 0u);
  EXPECT_EQ(job_.bootVersionText, VersionBytes(""));
  EXPECT_EQ(view_->Outcome(), std::vector<std::string>{PostEvent(UM_CONNECT_DONE)});
}

TEST_F(ConnectWorkerTest, MissingPortShowsItsStatusAndNoBox) {
  StartBox();
  line_.SetDevicePresent(false);
  RunConnect();
  EXPECT_THAT(view_->Events(), ElementsAre("status:", "status:Open Serail Port Failed",
                                           PostEvent(UM_CONNECT_FAILED)));
}

TEST_F(ConnectWorkerTest, SilentTargetGetsAHundredDotsThenTheBoxThenThePost) {
  sim::Config config;
  config.faults.silent = true;
  StartBox(config);
  RunConnect();
  EXPECT_EQ(view_->Status(), "Test serial port " + std::string(100, '.'));
  EXPECT_THAT(view_->Outcome(),
              ElementsAre(RecordedBox(OP_COMTEST, STEP_CONNECT_STB, RC_TARGET_NOT_CONNECTED),
                          PostEvent(UM_CONNECT_FAILED)));
}

// A bench asks quietly whether a box is there: no record, no log, the port closed again.
TEST_F(ConnectWorkerTest, BoxAnswersTellsWhetherABootloaderEchoesAndRecordsNothing) {
  for (const bool silent : {false, true}) {
    sim::Config config;
    config.faults.silent = silent;
    StartBox(config);
    EXPECT_EQ(BoxAnswers(*link_, kPort), !silent);
    EXPECT_FALSE(line_.IsOpen());
  }
  EXPECT_EQ(link_->Errors().LastError().code, RC_SUCCESS);
  EXPECT_FALSE(link_->Errors().FirstError());
  EXPECT_FALSE(std::filesystem::exists(dir_.Path() / kErrorLogName));
}

TEST_F(ConnectWorkerTest, TrafficCountsTheBytesEachWay) {
  StartBox();
  Connect();
  const LineTraffic traffic = Traffic(*link_);
  // The probe's command and pattern and "version -r", each echoed, then the information.
  const uint64_t commands = std::string("comtest 10\rzeq  DVB-S").size() + 11;
  EXPECT_EQ(traffic.sent, commands);
  EXPECT_GT(traffic.received, commands + 2 + 5 * 128);
}

TEST_F(ConnectWorkerTest, BadInformationCrcPostsBeforeTheBox) {
  sim::Config config;
  config.faults.badInfoCrc = true;
  StartBox(config);
  RunConnect();
  EXPECT_EQ(view_->Status(), "Get Flash Chunk Information");
  EXPECT_THAT(view_->Outcome(),
              ElementsAre(PostEvent(UM_CONNECT_FAILED),
                          RecordedBox(OP_VERSION, STEP_CHECK_CRC, RC_READ_DATA_ERROR)));
}

TEST_F(ConnectWorkerTest, AWorkerThatOutlivesItsFrameTouchesNothingOfIt) {
  StartBox();
  // The frame closes while the worker probes: it detaches and drops everything it held.
  view_->onEvent = [channel = std::weak_ptr(channel_)](const std::string& event) {
    if (event == "status:Test serial port ") {
      channel.lock()->Detach();
    }
  };
  std::weak_ptr<Link> link = link_;
  WorkerThread worker = StartConnectWorker(Frame());
  const std::shared_ptr<RecordingWizardView> recorder = view_;
  link_.reset();
  channel_.reset();
  view_.reset();
  worker.Join();
  EXPECT_THAT(recorder->Events(), ElementsAre("status:", "status:Test serial port "));
  EXPECT_TRUE(link.expired()) << "the worker released the line when it ended";
}

}  // namespace
}  // namespace workflow_test
