/*
 * Defines the jobs of stbflash-cli that the end-to-end suites run against stbsim, each with the
 * report lines a finished run prints and the flash it leaves, and the check that a run did its
 * job. ExpectJobDone reads the box's flash only after stopping it, so a caller must not use the
 * box afterwards.
 */
#include "cli_jobs.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace end_to_end_test {
namespace {

using test_support::SmallFlash;

// info and dump only read, so the box keeps its old flash.
std::vector<uint8_t> Unchanged(const SmallFlash& flash) {
  return flash.Old();
}

// All three lines print only when a download runs to its end; each write job expects them.
const std::vector<std::string> kDownloadReports = {"Download to SD-Ram: 100%", "Burn Flash: 100%",
                                                   "Success to Download."};

}  // namespace

// Only info prints the chunk table with the protocol version; only dump writes a file, dump.bin in
// the work folder.
const std::vector<JobCase> kJobs = {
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

void ExpectJobDone(const test_support::Finished& run, const JobCase& job,
                   const test_support::LineCase& line, test_support::SimulatedBox& box,
                   const SmallFlash& flash, const std::filesystem::path& folder) {
  using testing::HasSubstr;
  // A hung run stops the check here, before any other expectation is checked.
  ASSERT_FALSE(run.hung) << run.err;
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  for (const std::string& report : job.reports) {
    EXPECT_THAT(run.out + run.err, HasSubstr(report));
  }
  if (job.reportsVersion) {
    EXPECT_THAT(run.out, HasSubstr("protocol version " + std::to_string(line.version) + ","));
  }
  // The rate is read from the box while it still runs, before Stop.
  EXPECT_EQ(box.HostBaudRate(), line.baudRate);
  box.Stop();
  // Stopping first is what makes the saved flash final.
  EXPECT_EQ(box.SavedFlash(), job.flashAfter(flash));
  if (job.dumpFile != nullptr) {
    // A dump must hold the flash as it was, since dumping changes nothing.
    EXPECT_EQ(test_support::ReadBytes(folder / job.dumpFile), flash.Old());
  }
}

}  // namespace end_to_end_test
