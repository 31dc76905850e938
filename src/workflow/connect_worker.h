#pragma once

#include "protocol/link.h"
#include "workflow/job_events.h"
#include "workflow/worker_frame.h"

// The connect job: opens the port, finds the bootloader, reads the flash information and the
// bootloader's version into frame.job, ends its job on the line (the port closed) and reports
// its outcome with the job. True when connected.
bool ConnectWorker(WorkerFrame& frame);
