#pragma once

// The jobs of the command line that the end-to-end suites run against stbsim, and what the user
// has when each is done.

#include <filesystem>
#include <string>
#include <vector>

#include "support/programs.h"
#include "support/small_flash.h"

namespace end_to_end_test {

struct JobCase {
  const char* name;
  std::vector<std::string> args;
  // Report lines that only a complete job prints.
  std::vector<std::string> reports;
  // The chunk table's line with the protocol version in effect.
  bool reportsVersion;
  std::vector<uint8_t> (*flashAfter)(const test_support::SmallFlash&);
  // The file the job writes the box's flash into; nullptr for none.
  const char* dumpFile = nullptr;
};

// info, write, write with the bootloader, write-chunks and dump.
extern const std::vector<JobCase> kJobs;

// Checks that the run did the job on a line of this version and rate: exit status 0, the
// reports, the box's flash afterwards (the box is stopped for it) and the dump file in folder.
void ExpectJobDone(const test_support::Finished& run, const JobCase& job,
                   const test_support::LineCase& line, test_support::SimulatedBox& box,
                   const test_support::SmallFlash& flash, const std::filesystem::path& folder);

}  // namespace end_to_end_test
