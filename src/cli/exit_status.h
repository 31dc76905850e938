#pragma once

namespace cli {

// What a run ends the program with.
enum ExitStatus : int {
  kSucceeded = 0,
  kFailed = 1,   // the job on the target (or the file) failed
  kRefused = 2,  // bad command line, setting.txt, or a choice the tool refuses
};

}  // namespace cli
