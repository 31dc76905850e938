#pragma once

// The parts of the stbsim program: its options and how it loads the flash.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/bootloader.h"

namespace stbsim {

struct Options {
  std::string flashPath;  // empty: erased flash
  std::optional<unsigned> flashType;
  std::string linkPath;    // empty: no link
  std::string savePath;    // empty: the flash is not saved
  std::string recordPath;  // empty: the host's bytes are not recorded
  bool unplugWhenSilent = false;
  uint32_t baudRate = 0;
  bool logCommands = false;
  sim::Config config;
};

// Parses the command line. Returns an exit code when the program should end at once (help,
// or a usage error already reported), nullopt to go on.
std::optional<int> ParseOptions(int argc, char** argv, Options& options);

// Reads the flash file and settles the flash type: the one given, or the smallest flash that
// holds the file (type 1: 512 KiB, 3: 1 MiB, 14: 2 MiB, also without a file). Fills
// options.config.flashType. False, with a reason, when the file cannot be read or does not fit.
bool LoadFlash(Options& options, std::vector<uint8_t>& flash, std::string& error);

}  // namespace stbsim
