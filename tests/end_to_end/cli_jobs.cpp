#include "cli_jobs.h"

namespace end_to_end_test {
namespace {

using test_support::SmallFlash;

std::vector<uint8_t> Unchanged(const SmallFlash& flash) {
  return flash.Old();
}

const std::vector<std::string> kDownloadReports = {"Download to SD-Ram: 100%", "Burn Flash: 100%",
                                                   "Success to Download."};

}  // namespace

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

}  // namespace end_to_end_test
