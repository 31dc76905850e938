/*
 * Runs each job on its own jthread, with a promise that is set once the procedure returns, so the
 * group can tell which jobs have ended without joining them. Start drops ended jobs first.
 * FinishAll waits for all jobs against one deadline and abandons the line's port waits only when
 * some job overruns.
 */
#include "workflow/job_thread.h"

#include <algorithm>

JobGroup::~JobGroup() {
  FinishAll(kJobStopLimit);
}

std::stop_source JobGroup::Start(JobProcedure job) {
  // Erasing an ended job joins a thread whose procedure has already returned, so jobs_ does not
  // grow with every start.
  ForgetEnded();
  std::promise<void> ended;
  Running running{ended.get_future(), {}};
  running.thread =
      std::jthread([job = std::move(job), ended = std::move(ended)](std::stop_token stop) mutable {
        job(std::move(stop));
        ended.set_value();
      });
  // The source shares the jthread's stop state, so it still works after the thread is moved into
  // jobs_.
  std::stop_source stop = running.thread.get_stop_source();
  jobs_.push_back(std::move(running));
  return stop;
}

void JobGroup::StopAll() {
  for (Running& job : jobs_) {
    job.thread.request_stop();
  }
}

bool JobGroup::FinishAll(std::chrono::milliseconds limit) {
  StopAll();
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // One deadline serves every job: with 5000 ms, a first job taking 3000 ms leaves 2000 ms for the
  // rest; all_of stops at the first job not ready.
  const bool allEnded = std::ranges::all_of(jobs_, [deadline](const Running& job) {
    return job.ended.wait_until(deadline) == std::future_status::ready;
  });
  if (!allEnded) {
    // This comes before clear(), so its joins do not hang on a job blocked in a port wait.
    line_->Port().Abandon(true);
  }
  jobs_.clear();  // joins each thread
  // Later jobs on the same line then wait on the port normally again.
  line_->Port().Abandon(false);
  return allEnded;
}

void JobGroup::JoinAll() {
  for (Running& job : jobs_) {
    job.thread.join();
  }
  jobs_.clear();
}

void JobGroup::ForgetEnded() {
  std::erase_if(jobs_, [](const Running& job) {
    // A zero wait polls without blocking.
    return job.ended.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
  });
}
