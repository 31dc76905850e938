// stbflash-cli against stbsim over a pseudo-terminal: every job for each protocol version, at
// full speed and on a 9600 bit/s line whose pace the box keeps. Each row checks what the user
// gets: the exit status, the texts that report success, and the box's flash byte for byte.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cli_jobs.h"
#include "support/programs.h"
#include "support/small_flash.h"
#include "support/temp_dir.h"

namespace end_to_end_test {
namespace {

using test_support::BuiltProgram;
using test_support::Finished;
using test_support::LineCase;
using test_support::RunProgram;
using test_support::SimulatedBox;
using test_support::SmallFlash;

struct Row {
  LineCase line;
  const JobCase* job;
};

void PrintTo(const Row& row, std::ostream* out) {
  *out << row.line << ", " << row.job->name;
}

class WholeToolTest : public testing::TestWithParam<Row> {
 protected:
  WholeToolTest() {
    dir_.WriteFile("setting.txt", test_support::SettingsFor(GetParam().line));
    flash_.WriteFiles(dir_.Path());
  }

  test_support::TempWorkDir dir_;
  const SmallFlash flash_;
};

TEST_P(WholeToolTest, DoesTheJobAndLeavesTheFlashAsExpected) {
  const LineCase& line = GetParam().line;
  const JobCase& job = *GetParam().job;
  SimulatedBox box(dir_.Path() / "flash.bin", test_support::BoxOptions(line));
  std::vector<std::string> args{"--port", box.Link(), "--baud", std::to_string(line.baudRate)};
  args.insert(args.end(), job.args.begin(), job.args.end());

  const Finished run = RunProgram(BuiltProgram("src/cli/stbflash-cli"), args);
  ExpectJobDone(run, job, line, box, flash_, dir_.Path());
}

std::vector<Row> AllRows() {
  std::vector<Row> rows;
  for (const uint32_t rate : {115200U, 9600U}) {
    for (const uint32_t version : {16U, 32U, 33U}) {
      for (const JobCase& job : kJobs) {
        rows.push_back({{version, rate}, &job});
      }
    }
  }
  return rows;
}

std::string RowName(const testing::TestParamInfo<Row>& row) {
  return test_support::LineName(row.param.line) + "_" + row.param.job->name;
}

INSTANTIATE_TEST_SUITE_P(Lines, WholeToolTest, testing::ValuesIn(AllRows()), RowName);

// A write that keeps a copy of the flash first and reads back what it burnt.
TEST(WholeToolSafeguards, WriteWithVerifyAndBackup) {
  const LineCase line{33, 115200};
  test_support::TempWorkDir dir;
  dir.WriteFile("setting.txt", test_support::SettingsFor(line));
  const SmallFlash flash;
  flash.WriteFiles(dir.Path());
  SimulatedBox box(dir.Path() / "flash.bin", test_support::BoxOptions(line));
  const Finished run =
      RunProgram(BuiltProgram("src/cli/stbflash-cli"),
                 {"--port", box.Link(), "write", "--verify", "--backup", "before.bin", "new.abs"});
  ASSERT_FALSE(run.hung) << run.err;
  EXPECT_EQ(run.status, 0) << run.err;
  for (const char* report : {"Backup: 100%", "Burn Flash: 100%", "Verify: 100%"}) {
    EXPECT_THAT(run.err, testing::HasSubstr(report));
  }
  EXPECT_EQ(test_support::ReadBytes(dir.Path() / "before.bin"), flash.Old());
  box.Stop();
  EXPECT_EQ(box.SavedFlash(), flash.AfterWholeImage(false));
}

// --baud auto against a box that understands only 9600 bit/s with odd parity, paced at that
// rate: the run finds it, says so, and reads the flash information there. With no box at all
// it fails naming every setting it tried.
TEST(WholeToolAutoRate, FindsTheBoxOrNamesWhatItTried) {
  const LineCase line{32, 9600};
  test_support::TempWorkDir dir;
  dir.WriteFile("setting.txt", test_support::SettingsFor(line));
  const SmallFlash flash;
  flash.WriteFiles(dir.Path());
  for (const bool silent : {false, true}) {
    SCOPED_TRACE(silent ? "silent" : "at 9600 odd");
    std::vector<std::string> options = test_support::BoxOptions(line);
    options.insert(options.end(), {"--box-line", "9600:odd"});
    if (silent) {
      options.emplace_back("--silent");
    }
    SimulatedBox box(dir.Path() / "flash.bin", options);
    const Finished run = RunProgram(BuiltProgram("src/cli/stbflash-cli"),
                                    {"--port", box.Link(), "--baud", "auto", "info"});
    ASSERT_FALSE(run.hung) << run.err;
    const std::string said = run.out + run.err;
    if (silent) {
      EXPECT_EQ(run.status, 1) << said;
      EXPECT_THAT(said, testing::HasSubstr("No box answered at any rate: tried 115200 Even, "
                                           "115200 None, 57600 Even,"));
      EXPECT_THAT(said, testing::HasSubstr(", 110 Mark, 110 Space\n"));
      continue;
    }
    EXPECT_EQ(run.status, 0) << said;
    EXPECT_THAT(said, testing::HasSubstr("Found the box at 9600 bit/s, parity Odd"));
    EXPECT_THAT(run.out, testing::HasSubstr("kernel"));
    EXPECT_EQ(box.HostBaudRate(), 9600u);
  }
}

}  // namespace
}  // namespace end_to_end_test
