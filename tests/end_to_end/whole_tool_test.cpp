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

// One job of the command line and what the user has when it is done.
struct JobCase {
  const char* name;
  std::vector<std::string> args;
  // Report lines that only a complete job prints.
  std::vector<std::string> reports;
  // The chunk table's line with the protocol version in effect.
  bool reportsVersion;
  std::vector<uint8_t> (*flashAfter)(const SmallFlash&);
  // The file the job writes the box's flash into; nullptr for none.
  const char* dumpFile = nullptr;
};

std::vector<uint8_t> Unchanged(const SmallFlash& flash) {
  return flash.Old();
}

const std::vector<std::string> kDownloadReports = {"Download to SD-Ram: 100%", "Burn Flash: 100%",
                                                   "Success to Download."};

const JobCase kJobs[] = {
    {"info", {"info"}, {", 5 chunks", "0x02FD0003  rootfs"}, true, Unchanged},
    {"write",
     {"write", "new.abs"},
     kDownloadReports,
     false,
     [](const SmallFlash& flash) { return flash.AfterWholeImage(false); }},
    {"write_with_boot",
     {"write", "--include-boot", "new.abs"},
     kDownloadReports,
     false,
     [](const SmallFlash& flash) { return flash.AfterWholeImage(true); }},
    {"write_chunks",
     {"write-chunks", "kernel=new.abs", "rootfs=rootfs.bin"},
     kDownloadReports,
     false,
     [](const SmallFlash& flash) { return flash.AfterChunks(); }},
    {"dump", {"dump", "dump.bin"}, {"Upload: 100%", "dump.bin"}, false, Unchanged, "dump.bin"},
};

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
  ASSERT_FALSE(run.hung) << run.err;
  EXPECT_EQ(run.status, 0) << run.err;
  for (const std::string& report : job.reports) {
    EXPECT_THAT(run.out + run.err, HasSubstr(report));
  }
  if (job.reportsVersion) {
    EXPECT_THAT(run.out, HasSubstr("protocol version " + std::to_string(line.version) + ","));
  }
  EXPECT_EQ(box.HostBaudRate(), line.baudRate);
  box.Stop();
  EXPECT_EQ(box.SavedFlash(), job.flashAfter(flash_));
  if (job.dumpFile != nullptr) {
    EXPECT_EQ(test_support::ReadBytes(dir_.Path() / job.dumpFile), flash_.Old());
  }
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

}  // namespace
}  // namespace end_to_end_test
