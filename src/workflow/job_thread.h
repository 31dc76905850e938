#pragma once

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <stop_token>
#include <thread>
#include <vector>

#include "protocol/link.h"

// How long a front end that goes away waits for its jobs to stop at their next check. A probe,
// transfer or dump reaches its next check within a package's time, and the reboot that ends a
// download takes a moment more. A burn has no check: a job still burning when the limit has run
// out is made to give up its line at once, so the box finishes the burn on its own, unrebooted.
inline constexpr std::chrono::milliseconds kJobStopLimit{5000};

// A job is a procedure that runs on its line and reports through its events; it takes the stop
// token that is the one way to cancel it. It ends its own job on the line (the box rebooted
// after a download, the port closed) before it returns.
using JobProcedure = std::function<void(std::stop_token)>;

// The jobs a front end starts on its line, each on a thread of its own. A job may start while
// an earlier one is still ending (an upload after "Cancel", a connect whose failure the user is
// still reading); they take turns on the line. Every job has ended before the group is gone.
// Used from one thread, the front end's.
class JobGroup {
 public:
  explicit JobGroup(std::shared_ptr<Link> line) : line_(std::move(line)) {}
  // FinishAll(kJobStopLimit).
  ~JobGroup();
  JobGroup(const JobGroup&) = delete;
  JobGroup& operator=(const JobGroup&) = delete;

  // Starts the job on a new thread; its stop source cancels this job alone.
  std::stop_source Start(JobProcedure job);
  // Asks every job to stop at its next check, and does not wait.
  void StopAll();
  // Asks every job to stop and waits for them, at most limit in all. Jobs still running then
  // give up every wait on the line at once and end without touching the box again. True when
  // every job had ended within the limit; either way none runs when this returns.
  bool FinishAll(std::chrono::milliseconds limit);
  // Waits until every job has ended on its own (tests and the command line).
  void JoinAll();

 private:
  struct Running {
    std::future<void> ended;
    std::jthread thread;
  };
  void ForgetEnded();

  std::shared_ptr<Link> line_;
  std::vector<Running> jobs_;
};
