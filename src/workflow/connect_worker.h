#pragma once

#include "protocol/link.h"
#include "workflow/job_events.h"
#include "workflow/worker_frame.h"

// The connect job: opens the port, finds the bootloader, reads the flash information and the
// bootloader's version into frame.job, ends its job on the line (the port closed) and reports
// its outcome with the job. True when connected.
bool ConnectWorker(WorkerFrame& frame);

// Opens the port and runs the probe: Succeeded when the bootloader answered; PortNotOpened, or
// ProbeFailed after the probe's recorded failure has been told.
Outcome OpenAndProbe(WorkerFrame& frame);

// Takes the job's turn on its line and starts the job's record of failures; false when the job
// was stopped while it waited, and should end without touching the box.
bool BeginJob(WorkerFrame& frame, Link::Turn& turn);
