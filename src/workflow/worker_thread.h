#pragma once

#include <functional>
#include <mutex>
#include <thread>

#include "workflow/upgrade_job.h"
#include "workflow/wizard_view.h"

// The thread a worker runs on. Move-only. Destroying or overwriting a handle whose thread is
// still running detaches that thread (never std::terminate): the frame does not wait for a
// worker when it closes. The command line and tests Join.
class WorkerThread {
 public:
  WorkerThread() = default;
  ~WorkerThread();
  WorkerThread(WorkerThread&& other) noexcept = default;
  WorkerThread& operator=(WorkerThread&& other) noexcept;
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;

  // Runs procedure on a new thread of normal priority.
  static WorkerThread Start(std::function<void()> procedure);

  // Waits until the procedure has returned. Does nothing when there is no thread, or when
  // called on the worker thread itself.
  void Join();
  bool Joinable() const { return thread_.joinable(); }

 private:
  std::thread thread_;
};

// A worker's turn on the serial port. Only one job uses the port at a time: a worker takes its
// turn before it opens the port, so a job started while an earlier worker is still ending (an
// upload after "Cancel") waits until that worker has given its turn back. While a turn is
// held, the progress callbacks (plain function pointers without context) reach the job and
// the view through the process-wide pointers that the turn sets.
class JobTurn {
 public:
  // A connect or download worker's turn: job counters and the wizard's controls.
  JobTurn(UpgradeJob& job, WizardView& view);
  // The upload worker's turn: the upload panel.
  explicit JobTurn(UploadView& view);
  ~JobTurn() { End(); }
  JobTurn(const JobTurn&) = delete;
  JobTurn& operator=(const JobTurn&) = delete;

  // Gives the turn back early (a worker does so right before its final message, after which
  // it no longer touches the port). Further calls do nothing.
  void End();

 private:
  std::unique_lock<std::mutex> lock_;
};

// What the progress callbacks reach while a turn is held; null outside a turn.
UpgradeJob* ActiveJob();
WizardView* ActiveWizardView();
UploadView* ActiveUploadView();
