#include "workflow/auto_rate.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <iterator>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "box_fixture.h"
#include "protocol/probe.h"
#include "serial/serial_port.h"
#include "workflow/download_worker.h"
#include "workflow/job_line.h"
#include "workflow/upload_job.h"

namespace workflow_test {
namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;

constexpr uint32_t kNone = 0;
constexpr uint32_t kOdd = 1;
constexpr uint32_t kEven = 2;
constexpr uint32_t kMark = 3;
constexpr uint32_t kSpace = 4;

// The wizard's rate list.
constexpr std::array<uint32_t, 13> kListedRates = {110,   300,   600,   1200,  2400,  4800,  9600,
                                                   14400, 19200, 38400, 56000, 57600, 115200};

std::vector<std::pair<uint32_t, uint32_t>> RatesAndParities(
    const std::vector<platform::LineSettings>& lines) {
  std::vector<std::pair<uint32_t, uint32_t>> pairs;
  for (const platform::LineSettings& line : lines) {
    pairs.emplace_back(line.baudRate, line.parity);
  }
  return pairs;
}

TEST(AutoRateOrderTest, TriesTheCommonSettingsFirstAndEveryRateWithEveryParityOnce) {
  const auto order = RatesAndParities(AutoRateOrder());
  const std::vector<std::pair<uint32_t, uint32_t>> first = {
      {115200, kEven}, {115200, kNone}, {57600, kEven}, {57600, kNone}, {38400, kEven},
      {38400, kNone},  {19200, kEven},  {19200, kNone}, {9600, kEven},  {9600, kNone},
      {115200, kOdd},  {57600, kOdd},   {38400, kOdd},  {19200, kOdd},  {9600, kOdd},
      {56000, kEven},  {56000, kNone},  {56000, kOdd},  {14400, kEven}, {14400, kNone}};
  ASSERT_EQ(order.size(), kListedRates.size() * 5);
  EXPECT_THAT(std::vector(order.begin(), order.begin() + first.size()), ElementsAreArray(first));
  EXPECT_EQ(order[38], std::make_pair(110u, kOdd)) << "the last rate with the usual parities";
  const std::vector<std::pair<uint32_t, uint32_t>> last = {
      {115200, kMark}, {115200, kSpace}, {57600, kMark}, {57600, kSpace}, {56000, kMark}};
  EXPECT_THAT(std::vector(order.begin() + 39, order.begin() + 44), ElementsAreArray(last));
  EXPECT_EQ(order.back(), std::make_pair(110u, kSpace));

  const std::set<std::pair<uint32_t, uint32_t>> distinct(order.begin(), order.end());
  EXPECT_EQ(distinct.size(), order.size()) << "nothing is tried twice";
  for (const uint32_t rate : kListedRates) {
    for (const uint32_t parity : {kNone, kOdd, kEven, kMark, kSpace}) {
      EXPECT_TRUE(distinct.contains({rate, parity})) << rate << " " << parity;
    }
  }
}

TEST(AutoRateOrderTest, WaitsTwoByteTimesAndAnAdaptersLatencyForAnEcho) {
  const std::vector<std::pair<uint32_t, int32_t>> budgets = {{115200, 21}, {57600, 21}, {9600, 23},
                                                             {1200, 39},   {300, 94},   {110, 220}};
  for (const auto& [rate, budget] : budgets) {
    EXPECT_EQ(QuickEchoBudget(rate), budget) << rate;
  }
}

TEST(AutoRateOrderTest, SaysWhatWasFoundOrTriedInOneLine) {
  EXPECT_EQ(LineFoundText({.baudRate = 57600, .parity = kOdd}),
            "Found the box at 57600 bit/s, parity Odd");
  EXPECT_EQ(NoLineAnsweredText({{.baudRate = 115200, .parity = kEven},
                                {.baudRate = 115200, .parity = kNone},
                                {.baudRate = 300, .parity = kMark},
                                {.baudRate = 110, .parity = kSpace}}),
            "No box answered at any rate: tried 115200 Even, 115200 None, 300 Mark, 110 Space");
}

// Passes everything to the box and stops the job once the port has been opened `stopAt` times.
class StoppingTarget final : public platform::TargetModel {
 public:
  StoppingTarget(platform::TargetModel& box, std::stop_source stop, int stopAt)
      : box_(box), stop_(std::move(stop)), stopAt_(stopAt) {}
  void OnHostBytes(platform::VirtualLine& line, std::span<const uint8_t> bytes) override {
    box_.OnHostBytes(line, bytes);
  }
  void OnHostOpen() override {
    box_.OnHostOpen();
    if (++opens_ == stopAt_) {
      stop_.request_stop();
    }
  }
  int Opens() const { return opens_; }

 private:
  platform::TargetModel& box_;
  std::stop_source stop_;
  int stopAt_;
  int opens_ = 0;
};

// An adapter as Windows drives it, before a box that understands any host: at the box's own
// rate but another parity each byte comes through as it was sent, its parity or framing error
// only reported; at another rate nothing comes through.
class ParityBlindAdapter final : public platform::TargetModel {
 public:
  ParityBlindAdapter(platform::TargetModel& box, const platform::LineSettings& boxLine)
      : box_(box), boxLine_(boxLine) {}
  void OnHostBytes(platform::VirtualLine& line, std::span<const uint8_t> bytes) override {
    const platform::LineSettings& host = line.OpenedSettings();
    if (host.baudRate != boxLine_.baudRate) {
      return;
    }
    if (host.parity != boxLine_.parity) {
      line.ReportInputError();
    }
    box_.OnHostBytes(line, bytes);
  }
  void OnHostOpen() override { box_.OnHostOpen(); }

 private:
  platform::TargetModel& box_;
  platform::LineSettings boxLine_;
};

class AutoRateJobTest : public BoxFixture {
 protected:
  static constexpr platform::LineSettings kBoxLine{.baudRate = 9600, .parity = kOdd};

  // A box that understands only a host at 9600 bit/s with odd parity, or one that is silent.
  void StartBoxAt9600Odd(bool silent = false) {
    sim::Config config;
    config.line = kBoxLine;
    config.faults.silent = silent;
    StartBox(config);
  }

  static platform::PortChoice AutoPort() {
    platform::PortChoice port = kPort;
    port.autoRate = true;
    return port;
  }
  WorkerFrame AutoFrame() { return {link_, events_, AutoPort(), stop_.get_token(), job_}; }

  std::string OutputPath() const { return (dir_.Path() / "dump.bin").string(); }
};

// Where in the order the box stands: the tries before it, and its own.
size_t TriesUpTo(const platform::LineSettings& line) {
  const auto order = RatesAndParities(AutoRateOrder());
  const auto at = std::find(order.begin(), order.end(), std::make_pair(line.baudRate, line.parity));
  return static_cast<size_t>(at - order.begin()) + 1;
}

TEST_F(AutoRateJobTest, AConnectFindsTheBoxAndRunsAtItsRateAndParity) {
  StartBoxAt9600Odd();
  WorkerFrame frame = AutoFrame();
  EXPECT_TRUE(ConnectWorker(frame));
  EXPECT_THAT(events_.Events(), ElementsAre("begin:OpenPort", "found:9600 Odd", "end:OpenPort",
                                            "begin:Probe", "try:1", "end:Probe", "begin:ReadInfo",
                                            "end:ReadInfo", OutcomeEvent(Outcome::Succeeded)));
  EXPECT_EQ(line_.OpenedSettings().baudRate, 9600u);
  EXPECT_EQ(line_.OpenedSettings().parity, kOdd);
  EXPECT_EQ(line_.Closes(), TriesUpTo(kBoxLine) + 1) << "one opening a try, then the job's own";
  EXPECT_EQ(events_.LastOutcome().job.targetInfo.chunkCount, 5u);
  EXPECT_FALSE(events_.LastOutcome().failure);
}

// Every setting before the box's reaches it spoilt and its echo comes back spoilt: an echo
// there is, but none of it is taken.
TEST_F(AutoRateJobTest, ASpoiltEchoIsNoAnswer) {
  StartBoxAt9600Odd();
  for (const uint32_t parity : {kEven, kNone, kMark, kSpace}) {
    line_.ResetCounters();
    ASSERT_TRUE(ComOpen(link_->Port(), {"COM1", "/dev/ttyS0", {9600, parity, 1}}));
    EXPECT_FALSE(AnswersQuickly(*link_, QuickEchoBudget(9600))) << parity;
    EXPECT_EQ(line_.HostBytes(), std::vector<uint8_t>{'c'}) << "nothing after a wrong echo";
    const auto& transcript = line_.Transcript();
    EXPECT_TRUE(std::any_of(transcript.begin(), transcript.end(), [](const platform::WireByte& b) {
      return b.from == platform::WireByte::From::Target;
    })) << "the box did echo";
  }
  line_.ResetCounters();
  ASSERT_TRUE(ComOpen(link_->Port(), {"COM1", "/dev/ttyS0", {9600, kOdd, 1}}));
  EXPECT_TRUE(AnswersQuickly(*link_, QuickEchoBudget(9600)));
  EXPECT_EQ(line_.HostBytes(), (std::vector<uint8_t>{'c', 'o', 'm', '\r'}));
}

// A box at 115200 bit/s without parity echoes the first try (115200 Even) byte for byte, with
// errors reported: the search takes only the second.
TEST_F(AutoRateJobTest, AnEchoWithAParityOrFramingErrorIsNoAnswer) {
  StartBox();
  ParityBlindAdapter adapter(*target_, {.baudRate = 115200, .parity = kNone});
  UseTarget(adapter);
  const LineSearch search = FindBoxLine(*link_, AutoPort(), stop_.get_token());
  EXPECT_EQ(search.result, LineSearchResult::Found);
  EXPECT_EQ(RatesAndParities({search.line}), (std::vector{std::make_pair(115200u, kNone)}));
  EXPECT_EQ(search.tried.size(), 2u);

  // A job's own echo test leaves such bytes to the echo comparison.
  ASSERT_TRUE(ComOpen(link_->Port(), kPort));
  EXPECT_TRUE(AnswersEchoTest(*link_));
}

// No box at all: each job fails as its probe would, with the settings tried in one line in
// place of the recorded failure's text, and the failure recorded for the log.
TEST_F(AutoRateJobTest, NothingAnsweringFailsNamingEverySettingTried) {
  const std::string tried = NoLineAnsweredText(AutoRateOrder());
  const std::vector<std::pair<const char*, std::function<void(WorkerFrame&)>>> jobs = {
      {"connect", [](WorkerFrame& frame) { ConnectWorker(frame); }},
      {"download", [](WorkerFrame& frame) { DownloadWorker(frame); }},
      {"upload", [this](WorkerFrame& frame) { UploadWorker(frame, OutputPath()); }},
  };
  for (const auto& [name, run] : jobs) {
    SCOPED_TRACE(name);
    StartBoxAt9600Odd(true);
    events_.Clear();
    line_.ResetCounters();
    WorkerFrame frame = AutoFrame();
    run(frame);
    const std::vector<std::string> outcome = events_.Outcome();
    ASSERT_EQ(outcome.size(), 2u);
    const auto box = std::find_if(outcome.begin(), outcome.end(), [](const std::string& event) {
      return event.starts_with("box:");
    });
    ASSERT_NE(box, outcome.end());
    EXPECT_TRUE(box->ends_with("|" + tried)) << *box;
    EXPECT_THAT(outcome, testing::Contains(OutcomeEvent(Outcome::ProbeFailed)));
    const std::optional<ErrorFields> failure = events_.LastOutcome().failure;
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->remark, "No box answered at any rate");
    EXPECT_EQ(line_.Closes(), AutoRateOrder().size()) << "no probe after the search";
    EXPECT_FALSE(line_.IsOpen());
  }
}

// A connect ends as a stopped probe does; an upload stopped by the user ends without a word.
TEST_F(AutoRateJobTest, AStopEndsTheSearchBeforeItsNextTry) {
  struct StoppedJob {
    const char* name;
    std::function<bool(WorkerFrame&)> run;
    std::vector<std::string> outcome;
  };
  const std::vector<StoppedJob> jobs = {
      {"connect",
       [](WorkerFrame& frame) { return ConnectWorker(frame); },
       {RecordedBox(OP_COMTEST, STEP_CONNECT_STB, RC_USER_CANCELED),
        OutcomeEvent(Outcome::ProbeFailed)}},
      {"upload",
       [this](WorkerFrame& frame) { return UploadWorker(frame, OutputPath()); },
       {OutcomeEvent(Outcome::Cancelled)}},
  };
  for (const StoppedJob& job : jobs) {
    SCOPED_TRACE(job.name);
    stop_ = std::stop_source();
    events_.Clear();
    StartBoxAt9600Odd();
    StoppingTarget stopping(*target_, stop_, 3);
    UseTarget(stopping);
    WorkerFrame frame = AutoFrame();
    EXPECT_FALSE(job.run(frame));
    EXPECT_EQ(stopping.Opens(), 3);
    EXPECT_THAT(events_.Outcome(), ElementsAreArray(job.outcome));
    EXPECT_FALSE(line_.IsOpen());
  }
}

TEST_F(AutoRateJobTest, APortThatDoesNotOpenFailsAsWithoutAutoRate) {
  StartBoxAt9600Odd();
  line_.SetDevicePresent(false);
  WorkerFrame frame = AutoFrame();
  EXPECT_FALSE(ConnectWorker(frame));
  EXPECT_THAT(events_.Events(),
              ElementsAre("begin:OpenPort", OutcomeEvent(Outcome::PortNotOpened)));
  ASSERT_TRUE(events_.LastOutcome().openFailure);
  EXPECT_EQ(events_.LastOutcome().openFailure->device, kPort.device);
}

// An adapter that takes neither 115200 nor 56000 bit/s nor mark or space parity: the search
// skips those settings, and finds the box or ends without an answer as it would otherwise.
TEST_F(AutoRateJobTest, ASettingTheAdapterRefusesIsSkipped) {
  const auto refused = [](const platform::LineSettings& line) {
    return line.baudRate == 115200 || line.baudRate == 56000 || line.parity >= kMark;
  };
  std::vector<platform::LineSettings> taken;
  std::ranges::copy_if(AutoRateOrder(), std::back_inserter(taken),
                       [&](const platform::LineSettings& line) { return !refused(line); });
  const auto upTo9600Odd = RatesAndParities(taken);
  const auto at = std::find(upTo9600Odd.begin(), upTo9600Odd.end(), std::make_pair(9600u, kOdd));
  ASSERT_NE(at, upTo9600Odd.end());
  for (const bool silent : {false, true}) {
    SCOPED_TRACE(silent ? "silent box" : "box at 9600 Odd");
    StartBoxAt9600Odd(silent);
    line_.RefuseSettings(refused);
    const LineSearch search = FindBoxLine(*link_, AutoPort(), stop_.get_token());
    if (silent) {
      EXPECT_EQ(search.result, LineSearchResult::NoneAnswered);
      EXPECT_EQ(RatesAndParities(search.tried), RatesAndParities(taken));
    } else {
      EXPECT_EQ(search.result, LineSearchResult::Found);
      EXPECT_EQ(RatesAndParities({search.line}), (std::vector{std::make_pair(9600u, kOdd)}));
      EXPECT_EQ(RatesAndParities(search.tried), std::vector(upTo9600Odd.begin(), std::next(at)));
    }
    EXPECT_FALSE(line_.IsOpen());
  }
}

TEST_F(AutoRateJobTest, AnUploadDumpsAtTheSettingsFound) {
  StartBoxAt9600Odd();
  WorkerFrame frame = AutoFrame();
  EXPECT_TRUE(UploadWorker(frame, OutputPath()));
  EXPECT_THAT(events_.Events(), testing::Contains("found:9600 Odd"));
  const std::vector<uint8_t>& flash = box_->Flash();
  EXPECT_EQ(dir_.ReadFile("dump.bin"), std::string(flash.begin(), flash.end()));
}

// A bench waiting for boxes with auto rate finds one at any setting, and records nothing.
TEST_F(AutoRateJobTest, BoxAnswersSearchesWithAutoRate) {
  for (const bool silent : {false, true}) {
    StartBoxAt9600Odd(silent);
    EXPECT_EQ(BoxAnswers(*link_, AutoPort(), stop_.get_token()), !silent);
    EXPECT_FALSE(line_.IsOpen());
  }
  EXPECT_FALSE(link_->Errors().FirstError());
}

// A bench that is told to stop while it waits for a box ends the search it is in, rather than
// trying every setting first.
TEST_F(AutoRateJobTest, BoxAnswersEndsTheSearchOnAStop) {
  StartBoxAt9600Odd(true);
  StoppingTarget stopping(*target_, stop_, 3);
  UseTarget(stopping);
  EXPECT_FALSE(BoxAnswers(*link_, AutoPort(), stop_.get_token()));
  EXPECT_EQ(stopping.Opens(), 3);
  EXPECT_FALSE(line_.IsOpen());
}

}  // namespace
}  // namespace workflow_test
