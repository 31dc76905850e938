/*
 * Tests the connect worker against the simulated bootloader. They cover the event order of a good
 * connect and the flash information and boot version it leaves in the job, and how a missing port,
 * a silent box, a bad information CRC and an early stop each end. They also check that BoxAnswers
 * asks without recording anything, and how bytes are counted each way. RunConnect copies the
 * frame's job back into the fixture, as Connect does, but asserts no outcome, so failing cases can
 * use it.
 */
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

// The 16 bytes start zeroed and the text is copied over the front, so the text must be at most 16
// bytes long. "LONGVERSION1234" has 15, leaving one trailing zero.
std::array<uint8_t, 16> VersionBytes(const std::string& text) {
  std::array<uint8_t, 16> bytes{};
  std::copy(text.begin(), text.end(), bytes.begin());
  return bytes;
}

// Each chunk's nextOffset must equal the distance to the next chunk's start, and it must be 0 for
// the last chunk.
TEST_F(ConnectWorkerTest, FillsTheFlashInformationAndTheBootVersion) {
  StartBox();
  EXPECT_TRUE(RunConnect());
  EXPECT_THAT(events_.Events(),
              ElementsAre("begin:OpenPort", "end:OpenPort", "begin:Probe", "try:1", "end:Probe",
                          "begin:ReadInfo", "end:ReadInfo", OutcomeEvent(Outcome::Succeeded)));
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
  EXPECT_FALSE(line_.IsOpen()) << "the job closes the port before it reports its outcome";
  EXPECT_EQ(events_.LastOutcome().job.targetInfo.chunkCount, 5u) << "what it learnt goes with it";
}

// The first version fills 15 of the 16 bytes. Expecting exactly "V2" followed by zeros proves the
// second connect clears what is left over rather than writing over only the front. Cutting the
// image to two chunks checks that the chunk count is replaced as well.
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

// Filling with 0x55 first means a connect that left the field untouched would fail the all-zero
// check.
TEST_F(ConnectWorkerTest, NoChunkLeavesTheBootVersionAllZero) {
  job_.bootVersionText.fill(0x55);
  StartBox({}, std::vector<uint8_t>{});
  RunConnect();
  EXPECT_EQ(job_.targetInfo.chunkCount, 0u);
  EXPECT_EQ(job_.bootVersionText, VersionBytes(""));
  EXPECT_EQ(events_.Outcome(), std::vector<std::string>{OutcomeEvent(Outcome::Succeeded)});
}

TEST_F(ConnectWorkerTest, MissingPortEndsWithoutABoxSayingWhy) {
  StartBox();
  line_.SetDevicePresent(false);
  RunConnect();
  EXPECT_THAT(events_.Events(),
              ElementsAre("begin:OpenPort", OutcomeEvent(Outcome::PortNotOpened)));
  const JobOutcome outcome = events_.LastOutcome();
  ASSERT_TRUE(outcome.openFailure);
  EXPECT_EQ(outcome.openFailure->device, kPort.device);
  EXPECT_FALSE(outcome.openFailure->reason.empty());
  // The open failure carries the device and a reason, while the box failure record stays empty.
  EXPECT_FALSE(outcome.failure) << "a port that does not open is no failure of the box";
}

// The tries are numbered from 1 to 100. On a probe failure the box is recorded before the outcome,
// the reverse of the information CRC case below.
TEST_F(ConnectWorkerTest, SilentTargetGetsAHundredTriesThenTheBoxThenTheOutcome) {
  sim::Config config;
  config.faults.silent = true;
  StartBox(config);
  RunConnect();
  std::vector<std::string> tries;
  for (const std::string& event : events_.Events()) {
    if (event.starts_with("try:")) {
      tries.push_back(event);
    }
  }
  ASSERT_EQ(tries.size(), 100u);
  EXPECT_EQ(tries.front(), "try:1");
  EXPECT_EQ(tries.back(), "try:100");
  EXPECT_THAT(events_.Outcome(),
              ElementsAre(RecordedBox(OP_COMTEST, STEP_CONNECT_STB, RC_TARGET_NOT_CONNECTED),
                          OutcomeEvent(Outcome::ProbeFailed)));
  const JobOutcome outcome = events_.LastOutcome();
  ASSERT_TRUE(outcome.failure);
  EXPECT_EQ(outcome.failure->operate, "Connect STB");
}

// A bench asks quietly whether a box is there: no record, no log, the port closed again.
TEST_F(ConnectWorkerTest, BoxAnswersTellsWhetherABootloaderEchoesAndRecordsNothing) {
  // Both passes share one link, so the final checks show that neither the answering nor the silent
  // box left an error or wrote the error log.
  for (const bool silent : {false, true}) {
    sim::Config config;
    config.faults.silent = silent;
    StartBox(config);
    EXPECT_EQ(BoxAnswers(*link_, kPort, stop_.get_token()), !silent);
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
  // The probe comes to 11 + 10 = 21 bytes and "version -r\r" adds 11, so 32 are sent. The expected
  // received count is then 32 + 648 = 680.
  EXPECT_EQ(traffic.sent, commands);
  // Every byte echoed, then the information: its length, the flash type and parameter, five
  // chunk entries and the CRC.
  EXPECT_EQ(traffic.received, commands + 2 + 2 + 5 * 128 + 4);
}

// Here the outcome comes before the recorded box, unlike the probe failure above.
TEST_F(ConnectWorkerTest, BadInformationCrcReportsTheOutcomeBeforeTheBox) {
  sim::Config config;
  config.faults.badInfoCrc = true;
  StartBox(config);
  RunConnect();
  EXPECT_THAT(events_.Events(), testing::Contains("begin:ReadInfo"));
  EXPECT_THAT(events_.Outcome(),
              ElementsAre(OutcomeEvent(Outcome::InfoFailed),
                          RecordedBox(OP_VERSION, STEP_CHECK_CRC, RC_READ_DATA_ERROR)));
}

// The stop is requested before the worker starts. Only Cancelled is reported, no byte reaches the
// line, and the port is left closed.
TEST_F(ConnectWorkerTest, AConnectStoppedBeforeItsTurnNeverTouchesTheBox) {
  StartBox();
  stop_.request_stop();
  EXPECT_FALSE(RunConnect());
  EXPECT_THAT(events_.Events(), ElementsAre(OutcomeEvent(Outcome::Cancelled)));
  EXPECT_TRUE(line_.HostBytes().empty());
  EXPECT_FALSE(line_.IsOpen());
}

}  // namespace
}  // namespace workflow_test
