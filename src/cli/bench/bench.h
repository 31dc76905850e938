#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cli/commands/runs.h"
#include "cli/output/json.h"
#include "image/settings.h"

namespace cli {

// How a run on several ports, or on one port box after box, goes and reports.
struct BenchOptions {
  bool json = false;  // JSON lines on standard output, the human text on standard error
  bool wait = false;  // each port waits for a box, runs the job, waits for the box to go, again
  std::optional<unsigned> count;          // with wait: the boxes in all after which the run ends
  std::optional<std::string> reportPath;  // a CSV file that gets a row for each box
};

// The job run on one box: box is its number in the run, from 1.
using PortJob = std::function<ExitStatus(const Session& session, unsigned box)>;

// Runs the job on every port at once, each port on a line and a thread of its own, so that one
// port's failure never stops or slows the others; every box's result is reported. On one port
// without wait this is the plain run: the same output, the job's own exit status. Otherwise
// kSucceeded when every box succeeded, kFailed when one failed or the run was stopped before
// count boxes. command names the job in results.
ExitStatus RunBench(const std::vector<platform::PortChoice>& ports,
                    const UpgradeSettingsRecord& settings, const std::string& command,
                    const PortJob& job, const BenchOptions& options);

}  // namespace cli
