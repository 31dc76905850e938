// stbflash-cli.exe, the Windows build, under Wine against stbsim on a Linux pseudo-terminal that
// the Wine prefix knows as COM1: every job for each protocol version through the Win32 serial
// driver, byte for byte against the box's flash, and a silent box with what the user and the
// error log get from it; and the Windows wizard writing and dumping on that COM1.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "cli_jobs.h"
#include "sim/image_builder.h"
#include "support/error_block.h"
#include "support/programs.h"
#include "support/small_flash.h"
#include "support/temp_dir.h"
#include "support/windows_build.h"

namespace end_to_end_test {
namespace {

using test_support::Finished;
using test_support::LineCase;
using test_support::SimulatedBox;
using test_support::SmallFlash;
using test_support::WindowsBuild;
using testing::HasSubstr;

constexpr const char* kCli = "src/cli/stbflash-cli.exe";
constexpr uint32_t kRate = 115200;

struct Row {
  uint32_t version;
  const JobCase* job;
};

void PrintTo(const Row& row, std::ostream* out) {
  *out << "version " << row.version << ", " << row.job->name;
}

// A working folder with the small box's files and setting.txt, and the Windows build.
class WineFixture {
 protected:
  explicit WineFixture(uint32_t version) : line_{version, kRate} {
    dir_.WriteFile("setting.txt", test_support::SettingsFor(line_));
    flash_.WriteFiles(dir_.Path());
  }

  // The program's run with COM1 mapped to the box's line.
  Finished RunOnCom1(const SimulatedBox& box, const std::vector<std::string>& jobArgs) const {
    windows_->UseComPort(1, box.Link());
    std::vector<std::string> args{"--port", "COM1", "--baud", std::to_string(kRate)};
    args.insert(args.end(), jobArgs.begin(), jobArgs.end());
    return windows_->Run(kCli, args);
  }

  const LineCase line_;
  const std::optional<WindowsBuild> windows_ = WindowsBuild::FromEnvironment();
  test_support::TempWorkDir dir_;
  const SmallFlash flash_;
};

class WineToolTest : public testing::TestWithParam<Row>, protected WineFixture {
 protected:
  WineToolTest() : WineFixture(GetParam().version) {}
  void SetUp() override {
    if (!windows_) {
      GTEST_SKIP() << "no Windows build: STBFLASH_WINDOWS_BUILD is not set";
    }
  }
};

TEST_P(WineToolTest, DoesTheJobAndLeavesTheFlashAsExpected) {
  const JobCase& job = *GetParam().job;
  SimulatedBox box(dir_.Path() / "flash.bin", test_support::BoxOptions(line_));
  ExpectJobDone(RunOnCom1(box, job.args), job, line_, box, flash_, dir_.Path());
}

std::vector<Row> AllRows() {
  std::vector<Row> rows;
  for (const uint32_t version : {16U, 32U, 33U}) {
    for (const JobCase& job : kJobs) {
      rows.push_back({version, &job});
    }
  }
  return rows;
}

std::string RowName(const testing::TestParamInfo<Row>& row) {
  return "v" + std::to_string(row.param.version) + "_" + row.param.job->name;
}

INSTANTIATE_TEST_SUITE_P(Com1, WineToolTest, testing::ValuesIn(AllRows()), RowName);

// A test against a box of one protocol version.
template <uint32_t Version>
class WineTest : public testing::Test, protected WineFixture {
 protected:
  WineTest() : WineFixture(Version) {}
  void SetUp() override {
    if (!windows_) {
      GTEST_SKIP() << "no Windows build: STBFLASH_WINDOWS_BUILD is not set";
    }
  }
};

using WineCliTest = WineTest<32>;

TEST_F(WineCliTest, SilentBoxEndsWithItsRecordedTextAndLogBlock) {
  std::vector<std::string> options = test_support::BoxOptions(line_);
  options.push_back("--silent");
  SimulatedBox box(dir_.Path() / "flash.bin", options);
  const Finished run = RunOnCom1(box, {"info"});
  ASSERT_FALSE(run.hung) << run.err;
  EXPECT_EQ(run.status, 1);
  const std::string block =
      test_support::ErrorBlock(OP_COMTEST, STEP_CONNECT_STB, RC_TARGET_NOT_CONNECTED);
  EXPECT_THAT(run.err, HasSubstr("Target not connect or target is error status!"));
  EXPECT_EQ(dir_.ReadFile(kErrorLogName), test_support::WindowsLines(block));
  box.Stop();
  EXPECT_EQ(box.SavedFlash(), flash_.Old());
}

// File names beyond any Windows code page (Greek, Cyrillic) reach the files they name: taken
// from the wide command line, the image read and the dump written through wide-character calls.
TEST_F(WineCliTest, FileNamesBeyondAnyCodePageAreReadAndWritten) {
  std::filesystem::copy_file(dir_.Path() / "new.abs", dir_.Path() / "neu-\u03bb.abs");
  const Finished walked = windows_->Run(kCli, {"image-info", "neu-\u03bb.abs"});
  EXPECT_EQ(walked.status, 0) << walked.err;
  EXPECT_THAT(walked.out, HasSubstr("image is sound"));

  SimulatedBox box(dir_.Path() / "flash.bin", test_support::BoxOptions(line_));
  const Finished dumped = RunOnCom1(box, {"dump", "abbild-\u0436.bin"});
  EXPECT_EQ(dumped.status, 0) << dumped.err;
  EXPECT_EQ(test_support::ReadBytes(dir_.Path() / "abbild-\u0436.bin"), flash_.Old());
}

// A box that sends as fast as the line takes it: a plain dump (version 16, setting.txt's
// plain forms) brings the whole flash in one burst sixteen times the driver's receive queue,
// the box held up again and again by a full line, which every byte must cross in its budget.
// The flash is no larger because stbsim makes the whole answer before its first byte: built for
// debugging it needs about 0.5 us a byte, and the first byte has 100 ms.
using WineFullSpeedTest = WineTest<16>;

constexpr uint32_t kFullSpeedFlashSize = 64 * 1024;

// The bootloader chunk in 1 KiB, then one chunk whose payload fills the rest.
std::vector<uint8_t> FullSpeedFlash() {
  constexpr uint32_t kHeaderSize = 128;
  constexpr uint32_t kBootExtent = 1024;
  sim::ChunkDescription boot;
  boot.id = 0xE3000010;
  boot.name = "boot";
  boot.payloadSize = kBootExtent - kHeaderSize;
  boot.withCrc = false;
  sim::ChunkDescription data;
  data.id = 0x01FE0002;
  data.name = "data";
  data.payloadSize = kFullSpeedFlashSize - kBootExtent - kHeaderSize;
  data.payloadSeed = 7;
  return sim::BuildImage(std::array{boot, data});
}

TEST_F(WineFullSpeedTest, APlainDumpSentAtFullSpeedArrivesWhole) {
  const std::vector<uint8_t> flash = FullSpeedFlash();
  ASSERT_EQ(flash.size(), kFullSpeedFlashSize);
  dir_.WriteFile("full-speed.bin", std::string(flash.begin(), flash.end()));
  SimulatedBox box(dir_.Path() / "full-speed.bin",
                   {"--flash-type", "0", "--version", "16", "--no-quiet-reset"});
  const Finished run = RunOnCom1(box, {"dump", "dump.bin"});
  ASSERT_FALSE(run.hung) << run.err;
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(test_support::ReadBytes(dir_.Path() / "dump.bin"), flash);
}

// The Windows wizard on COM1: its port page's choice, the Win32 driver and the whole job
// together. Its own test program drives the window under Wine on a virtual display (it writes
// new.abs with the bootloader, then dumps the flash into dump.abs); the box's flash and the
// dump are checked here.
class WineWizardTest : public WineCliTest {};

TEST_F(WineWizardTest, TheWizardWritesTheImageAndDumpsTheFlashOnCom1) {
  SimulatedBox box(dir_.Path() / "flash.bin", test_support::BoxOptions(line_));
  windows_->UseComPort(1, box.Link());
  const Finished run = windows_->RunWithWindows("tests/ui_win32/ui_win32_com1_tests.exe",
                                                {"--gtest_filter=WizardOnCom1Test.*"});
  ASSERT_FALSE(run.hung) << run.out << run.err;
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_THAT(run.out, HasSubstr("[  PASSED  ] 1 test"));
  box.Stop();
  const std::vector<uint8_t> image = test_support::ReadBytes(dir_.Path() / "new.abs");
  const std::vector<uint8_t> flash = box.SavedFlash();
  ASSERT_GE(flash.size(), image.size());
  EXPECT_TRUE(std::equal(image.begin(), image.end(), flash.begin()));
  EXPECT_EQ(test_support::ReadBytes(dir_.Path() / "dump.abs"), flash);
}

// The production window of the Windows wizard on COM1 and COM2, a box behind each: its own test
// program fills the window's fields, starts the bench and stops it once both boxes are done;
// the report and both boxes' flash are checked here.
TEST_F(WineWizardTest, TheProductionWindowWritesTheImageOnTwoPortsAndReportsBoth) {
  SimulatedBox first(dir_.Path() / "flash.bin", test_support::BoxOptions(line_), "box1");
  SimulatedBox second(dir_.Path() / "flash.bin", test_support::BoxOptions(line_), "box2");
  windows_->UseComPort(1, first.Link());
  windows_->UseComPort(2, second.Link());
  const Finished run = windows_->RunWithWindows("tests/ui_win32/ui_win32_com1_tests.exe",
                                                {"--gtest_filter=ProductionOnTwoPortsTest.*"});
  ASSERT_FALSE(run.hung) << run.out << run.err;
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_THAT(run.out, HasSubstr("[  PASSED  ] 1 test"));

  const std::string report = dir_.ReadFile("day.csv");
  std::vector<std::string> rows;
  for (size_t start = report.find('\n'); start != std::string::npos && start + 1 < report.size();
       start = report.find('\n', start + 1)) {
    rows.push_back(report.substr(start + 1, report.find('\n', start + 1) - start - 1));
  }
  ASSERT_EQ(rows.size(), 2U) << report;
  for (const std::string& port : {std::string("COM1"), std::string("COM2")}) {
    EXPECT_EQ(std::ranges::count_if(rows,
                                    [&port](const std::string& row) {
                                      return row.find("," + port + ",") != std::string::npos &&
                                             row.find(",ok,") != std::string::npos;
                                    }),
              1)
        << port << "\n"
        << report;
  }
  const std::vector<uint8_t> written = flash_.AfterWholeImage(false);
  for (SimulatedBox* box : {&first, &second}) {
    box->Stop();
    EXPECT_EQ(box->SavedFlash(), written);
  }
}

// The Win32 driver's own tests, run under Wine with COM1 on a line that echoes.
TEST(WineDriverTest, TheWin32DriverPassesItsTestsOnAnEchoingCom1) {
  const std::optional<WindowsBuild> windows = WindowsBuild::FromEnvironment();
  if (!windows) {
    GTEST_SKIP() << "no Windows build: STBFLASH_WINDOWS_BUILD is not set";
  }
  test_support::TempWorkDir dir;
  test_support::EchoingLine line;
  windows->UseComPort(1, line.Device());
  const Finished run = windows->Run("tests/platform/win32_serial_tests.exe", {});
  ASSERT_FALSE(run.hung);
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_THAT(run.out, HasSubstr("[  PASSED  ]"));
  EXPECT_THAT(run.out, testing::Not(HasSubstr("FAILED")));
}

}  // namespace
}  // namespace end_to_end_test
