#pragma once

// The jobs of the command line that the end-to-end suites run against stbsim, and what the user
// has when each is done.

#include <string>
#include <vector>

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

}  // namespace end_to_end_test
