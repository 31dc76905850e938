#pragma once

#include <vector>

#include "cli/bench/bench.h"

namespace cli {

// Runs the bench on the terminal, stopped by Ctrl-C at every port's next check. On one port
// without wait this is the plain run: its texts on the console, the job's own exit status.
// Several ports share a board on standard error, their answers printed after the run; with wait
// or several ports a summary ends the run, and the status is kSucceeded when every box
// succeeded, kFailed when one failed or the run was stopped before count boxes. json adds JSON
// lines on standard output, the human text then going to standard error.
ExitStatus RunBenchOnTerminal(const std::vector<platform::PortChoice>& ports,
                              const UpgradeSettingsRecord& settings, const std::string& command,
                              const PortJob& job, BenchOptions options, bool json);

}  // namespace cli
