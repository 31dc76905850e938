#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "cli/commands/runs.h"
#include "image/settings.h"

namespace cli {

// How a run on several ports, or on one port box after box, goes.
struct BenchOptions {
  bool wait = false;  // each port waits for a box, runs the job, waits for the box to go, again
  std::optional<unsigned> count;          // with wait: the boxes in all after which the run ends
  std::optional<std::string> reportPath;  // a CSV file that gets a row for each box
  std::stop_token stop;  // asks every port to stop at its next check; a burn under way ends first
};

// The job run on one box: box is its number in the run, from 1.
using PortJob = std::function<ExitStatus(const Session& session, unsigned box)>;

// What one box's job came to.
struct BoxResult {
  unsigned box = 0;
  ExitStatus status = kFailed;
  double seconds = 0;
  uint64_t bytesSent = 0;
  std::optional<ErrorFields> failure;  // the recorded failure that ended the job
  std::optional<std::string> message;  // the last message box's text, or the tool's complaint
  RunFacts facts;
};

// Why a box failed in one line: the recorded failure, else the first line of the last message;
// empty for a box that succeeded without either.
std::string ResultReason(const BoxResult& result);

// Where a bench tells what happens on its ports. Every call but PortReporter comes from the
// port's own thread, so calls for different ports come at once.
class BenchFront {
 public:
  virtual ~BenchFront() = default;
  // Where the jobs on the port report; asked once for each port before any port starts. line is
  // the port's line (for its traffic).
  virtual Reporter& PortReporter(size_t port, const std::shared_ptr<Link>& line) = 0;
  // The port waits for a box to answer.
  virtual void AwaitingBox(size_t port) = 0;
  // The port waits for the box it has finished with to be taken away.
  virtual void AwaitingLeaving(size_t port) = 0;
  virtual void BoxStarted(size_t port, unsigned box) = 0;
  virtual void BoxFinished(size_t port, const BoxResult& result) = 0;
  // Something the run itself has to say about the port.
  virtual void Complaint(size_t port, const std::string& text) = 0;
};

// How many boxes a bench finished, and how.
struct BenchTally {
  unsigned succeeded = 0;
  unsigned failed = 0;
  ExitStatus lastStatus = kSucceeded;  // the last box's
};

// Runs the job on every port at once, each port on a line and a thread of its own, so that one
// port's failure never stops or slows the others; every box's result goes to the front and to
// the report. command names the job in results.
BenchTally RunBench(const std::vector<platform::PortChoice>& ports,
                    const UpgradeSettingsRecord& settings, const std::string& command,
                    const PortJob& job, const BenchOptions& options, BenchFront& front);

}  // namespace cli
