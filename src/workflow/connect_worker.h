#pragma once

#include <cstdint>
#include <memory>

#include "workflow/upgrade_job.h"
#include "workflow/view_link.h"
#include "workflow/worker_thread.h"

// The frame as a connect or download worker sees it: the job it fills, the link to the
// wizard's controls and, for a download, its own copy of the chunk page's choice. Everything
// is held by shared pointer or by value, so the frame may go away while the worker runs: it
// detaches the link and the worker goes on without touching anything of the frame.
struct WorkerFrame {
  std::shared_ptr<UpgradeJob> job;
  std::shared_ptr<WizardLink> view;
  ChunkChoice choice;
};

// The connect worker's procedure: opens the port, finds the bootloader, reads the flash
// information into job->targetInfo and bootVersionText, and posts UM_CONNECT_DONE or
// UM_CONNECT_FAILED. Leaves the port open; the receiver of the message closes it. Returns 1.
int32_t ConnectWorker(WorkerFrame& frame);

// Opens the port with PortSettings and runs the probe; 1 when the bootloader answered.
// A failed probe's message box has been shown (and closed) when it returns 0.
int32_t OpenAndProbe(WorkerFrame& frame);

// The probe's progress: one more "." on the port page's status line 2.
void ProbeProgress(int32_t tryNumber);

// Starts ConnectWorker on its own thread.
WorkerThread StartConnectWorker(std::shared_ptr<UpgradeJob> job, std::shared_ptr<WizardLink> view);
