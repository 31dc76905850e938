// stbflash-cli against stbsim over a pseudo-terminal: every job for each protocol version, at
// full speed and on a 9600 bit/s line whose pace the box keeps. Each row checks what the user
// gets: the exit status, the texts that report success, and the box's flash byte for byte.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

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
using testing::HasSubstr;

enum class Job { kInfo, kWrite, kWriteWithBoot, kWriteChunks, kDump };

struct Row {
  LineCase line;
  Job job;
};

const char* JobName(Job job) {
  switch (job) {
    case Job::kInfo:
      return "info";
    case Job::kWrite:
      return "write";
    case Job::kWriteWithBoot:
      return "write_with_boot";
    case Job::kWriteChunks:
      return "write_chunks";
    case Job::kDump:
      return "dump";
  }
  return "";
}

void PrintTo(const Row& row, std::ostream* out) {
  *out << row.line << ", " << JobName(row.job);
}

std::vector<std::string> JobArguments(Job job) {
  switch (job) {
    case Job::kInfo:
      return {"info"};
    case Job::kWrite:
      return {"write", "new.abs"};
    case Job::kWriteWithBoot:
      return {"write", "--include-boot", "new.abs"};
    case Job::kWriteChunks:
      return {"write-chunks", "kernel=new.abs", "rootfs=rootfs.bin"};
    case Job::kDump:
      return {"dump", "dump.bin"};
  }
  return {};
}

// The report lines that only a complete job prints.
std::vector<std::string> SuccessTexts(const Row& row) {
  switch (row.job) {
    case Job::kInfo:
      return {"protocol version " + std::to_string(row.line.version) + ", 5 chunks",
              "0x02FD0003  rootfs"};
    case Job::kWrite:
    case Job::kWriteWithBoot:
    case Job::kWriteChunks:
      return {"Download to SD-Ram: 100%", "Burn Flash: 100%", "Success to Download."};
    case Job::kDump:
      return {"Upload: 100%", "dump.bin"};
  }
  return {};
}

std::vector<uint8_t> FlashAfter(Job job, const SmallFlash& flash) {
  switch (job) {
    case Job::kWrite:
      return flash.AfterWholeImage(false);
    case Job::kWriteWithBoot:
      return flash.AfterWholeImage(true);
    case Job::kWriteChunks:
      return flash.AfterChunks();
    case Job::kInfo:
    case Job::kDump:
      break;
  }
  return flash.Old();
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
  const Row& row = GetParam();
  SimulatedBox box(dir_.Path() / "flash.bin", test_support::BoxOptions(row.line));
  std::vector<std::string> args{"--port", box.Link(), "--baud", std::to_string(row.line.baudRate)};
  const std::vector<std::string> job = JobArguments(row.job);
  args.insert(args.end(), job.begin(), job.end());

  const Finished run = RunProgram(BuiltProgram("src/cli/stbflash-cli"), args);
  ASSERT_FALSE(run.hung) << run.err;
  EXPECT_EQ(run.status, 0) << run.err;
  for (const std::string& text : SuccessTexts(row)) {
    EXPECT_THAT(run.out + run.err, HasSubstr(text));
  }
  EXPECT_EQ(box.HostBaudRate(), row.line.baudRate);
  box.Stop();
  EXPECT_EQ(box.SavedFlash(), FlashAfter(row.job, flash_));
  if (row.job == Job::kDump) {
    EXPECT_EQ(test_support::ReadBytes(dir_.Path() / "dump.bin"), flash_.Old());
  }
}

std::vector<Row> AllRows() {
  std::vector<Row> rows;
  for (const uint32_t rate : {115200U, 9600U}) {
    for (const uint32_t version : {16U, 32U, 33U}) {
      for (const Job job :
           {Job::kInfo, Job::kWrite, Job::kWriteWithBoot, Job::kWriteChunks, Job::kDump}) {
        rows.push_back({{version, rate}, job});
      }
    }
  }
  return rows;
}

std::string RowName(const testing::TestParamInfo<Row>& row) {
  return test_support::LineName(row.param.line) + "_" + JobName(row.param.job);
}

INSTANTIATE_TEST_SUITE_P(Lines, WholeToolTest, testing::ValuesIn(AllRows()), RowName);

}  // namespace
}  // namespace end_to_end_test
