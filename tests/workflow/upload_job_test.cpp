#include "workflow/upload_job.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <set>

#include "box_fixture.h"
#ifndef _WIN32
#include "support/file_size_limit.h"
#endif

namespace workflow_test {
namespace {

using testing::ElementsAre;

const std::vector<std::string> kAllSteps = {"begin:OpenPort", "end:OpenPort", "begin:Probe",
                                            "end:Probe",      "begin:Dump",   "end:Dump",
                                            "begin:SaveFile", "end:SaveFile"};

std::vector<std::string> Steps(const std::vector<std::string>& events) {
  std::vector<std::string> steps;
  std::copy_if(events.begin(), events.end(), std::back_inserter(steps), [](const std::string& e) {
    return e.starts_with("begin:") || e.starts_with("end:");
  });
  return steps;
}

class UploadJobTest : public BoxFixture {
 protected:
  std::string ReadOutput() const { return dir_.ReadFile("dump.bin"); }
  std::string OutputPath() const { return (dir_.Path() / "dump.bin").string(); }

  // An upload into path (dump.bin by default), to its end.
  bool Upload(const std::optional<std::string>& path = std::nullopt) {
    WorkerFrame frame = Frame();
    const bool written = UploadWorker(frame, path.value_or(OutputPath()));
    job_ = frame.job;
    return written;
  }
};

TEST_F(UploadJobTest, WritesExactlyTheDumpedBytes) {
  StartBox();
  dir_.WriteFile("dump.bin", "old contents that must go");
  EXPECT_TRUE(Upload());
  const std::string written = ReadOutput();
  const std::vector<uint8_t>& flash = box_->Flash();
  EXPECT_EQ(written, std::string(flash.begin(), flash.end()));
  EXPECT_EQ(Steps(events_.Events()), kAllSteps);
  EXPECT_EQ(events_.Outcome(), std::vector<std::string>{OutcomeEvent(Outcome::Succeeded)});
  EXPECT_EQ(events_.LastOutcome().job.targetInfo.chunkCount, 5u);
  EXPECT_EQ(events_.Bar("upload").back(), 100);
  EXPECT_TRUE(box_->Rebooted());
  EXPECT_FALSE(line_.IsOpen());
}

TEST_F(UploadJobTest, SpendsNoPauseButTheProtocolsOwn) {
  StartBox();
  Upload();
  // The probe's and each command's pauses, and the one between the probe and the flash
  // information; nothing for a panel to be read.
  EXPECT_EQ(line_.SleptMs(), 100u * 4);
}

TEST_F(UploadJobTest, AnEmptyFlashGivesAnEmptyFile) {
  sim::Config noFlash;
  noFlash.flashType = 0;  // a type without a size: the box keeps the (empty) contents given
  StartBox(noFlash, std::vector<uint8_t>{});
  dir_.WriteFile("dump.bin", "old");
  EXPECT_TRUE(Upload());
  EXPECT_EQ(ReadOutput(), "");
  EXPECT_EQ(events_.Outcome(), std::vector<std::string>{OutcomeEvent(Outcome::Succeeded)});
}

// A file size limit stands in for a full disk on Linux.
#ifndef _WIN32
// A disk that fills up while the dump is saved: the old file keeps its bytes and nothing is left
// beside it; the box's message keeps its words, the system's reason goes with the outcome.
TEST_F(UploadJobTest, ADumpOntoAFullDiskKeepsTheOldFile) {
  StartBox();
  dir_.WriteFile("dump.bin", "an older dump");
  {
    const test_support::FileSizeLimit fullDisk(4096);
    EXPECT_FALSE(Upload());
  }
  EXPECT_THAT(events_.Outcome(),
              ElementsAre(BoxEvent({"Can not write file!", "Warning", MessageIcon::Warning}),
                          OutcomeEvent(Outcome::FileFailed)));
  EXPECT_EQ(events_.LastOutcome().fileProblem, "File too large");
  EXPECT_EQ(ReadOutput(), "an older dump");
  EXPECT_EQ(test_support::FolderEntries(dir_.Path()), std::set<std::string>{"dump.bin"});
  EXPECT_TRUE(box_->Rebooted()) << "the dump itself was complete";
}
#endif

TEST_F(UploadJobTest, NoOutputPathAsksForOne) {
  StartBox();
  EXPECT_FALSE(Upload(""));
  EXPECT_THAT(events_.Events(),
              ElementsAre(BoxEvent({"Please enter file!", "Warning", MessageIcon::Warning}),
                          OutcomeEvent(Outcome::DumpFailed)));
  EXPECT_TRUE(line_.HostBytes().empty());
}

TEST_F(UploadJobTest, AFileThatCanNotBeCreatedEndsTheUploadBeforeThePortOpens) {
  StartBox();
  EXPECT_FALSE(Upload((dir_.Path() / "no/such/dir.bin").string()));
  EXPECT_THAT(events_.Events(),
              ElementsAre(BoxEvent({"Can not open file!", "Warning", MessageIcon::Warning}),
                          OutcomeEvent(Outcome::FileFailed)));
  EXPECT_TRUE(line_.HostBytes().empty());
}

TEST_F(UploadJobTest, MissingPortIsReportedWithItsOwnCaptionWhereAndWhy) {
  StartBox();
  line_.SetDevicePresent(false);
  Upload();
  // The box's own text, then the port, its device and the system's reason (and a hint).
  EXPECT_THAT(
      events_.Events(),
      ElementsAre("begin:OpenPort",
                  testing::StartsWith(BoxEvent({"Can not open serial port!\n\n"
                                                "COM1 \u2192 /dev/ttyS0: No such file or directory",
                                                "Error", MessageIcon::None})),
                  OutcomeEvent(Outcome::PortNotOpened)));
  ASSERT_TRUE(events_.LastOutcome().openFailure);
  EXPECT_FALSE(std::filesystem::exists(OutputPath()))
      << "the file made to test that it can be written is removed again";
}

TEST_F(UploadJobTest, SilentTargetShowsTheRecordedFailure) {
  StartBox({.faults = {.silent = true}});
  Upload();
  EXPECT_EQ(events_.Outcome(),
            (std::vector<std::string>{RecordedBox(OP_COMTEST, STEP_CONNECT_STB,
                                                  RC_TARGET_NOT_CONNECTED, "", MessageIcon::None),
                                      OutcomeEvent(Outcome::ProbeFailed)}));
  EXPECT_FALSE(line_.IsOpen());
}

// The upload stopped while the job is at a given point.
struct CancelCase {
  const char* name;
  std::string at;  // the event during which the user stops it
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
  events_.onEvent = [this, &c](const std::string& event) {
    if (event.starts_with(c.at)) {
      stop_.request_stop();
    }
  };
  EXPECT_FALSE(Upload());
  EXPECT_EQ(events_.Outcome(), std::vector<std::string>{OutcomeEvent(Outcome::Cancelled)});
  EXPECT_EQ(ReadOutput(), "old");
  EXPECT_FALSE(box_->Rebooted());
  EXPECT_FALSE(line_.IsOpen());
}

INSTANTIATE_TEST_SUITE_P(Points, UploadCancelTest,
                         testing::Values(CancelCase{"BeforeThePortOpens", "begin:OpenPort", false},
                                         CancelCase{"DuringTheProbe", "begin:Probe", true},
                                         CancelCase{"DuringTheDump", "upload:", false}),
                         [](const testing::TestParamInfo<CancelCase>& row) {
                           return row.param.name;
                         });

// A failure the stop does not explain is still told.
TEST_F(UploadJobTest, AFlashInformationFailureIsToldEvenAfterAStop) {
  StartBox({.faults = {.badInfoCrc = true}});
  events_.onEvent = [this](const std::string& event) {
    if (event == "end:Probe") {
      stop_.request_stop();
    }
  };
  EXPECT_FALSE(Upload());
  EXPECT_THAT(events_.Outcome(), ElementsAre(RecordedBox(OP_VERSION, STEP_CHECK_CRC,
                                                         RC_READ_DATA_ERROR, "", MessageIcon::None),
                                             OutcomeEvent(Outcome::InfoFailed)));
}

}  // namespace
}  // namespace workflow_test
