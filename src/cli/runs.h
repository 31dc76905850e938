#pragma once

#include <string>
#include <vector>

namespace cli {

// What a run ends the program with.
enum ExitStatus : int {
  kSucceeded = 0,
  kFailed = 1,   // the job on the target (or the file) failed
  kRefused = 2,  // bad command line, setting.txt, or a choice the tool refuses
};

// Each run connects to the target with PortSettings, like the wizard's "Next".
ExitStatus RunInfo();
ExitStatus RunWrite(const std::string& image, bool includeBootloader);
// chunkFiles: "NAME_OR_ID=FILE" each.
ExitStatus RunWriteChunks(const std::vector<std::string>& chunkFiles);
ExitStatus RunDump(const std::string& file);

}  // namespace cli
