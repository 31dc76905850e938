#pragma once

#include <cstdint>
#include <memory>
#include <stop_token>
#include <vector>

#include "platform/port_choice.h"
#include "protocol/link.h"
#include "workflow/job_events.h"
#include "workflow/upgrade_job.h"

// A block a download sent and the flash address it went to, kept for the read-back.
struct WrittenBlock {
  uint32_t address;
  std::vector<uint8_t> bytes;
};

// What a job works with: the line, where it reports its events, the port to open, the stop
// token that cancels it, its own copy of the job (for a download, what the connect learnt) and,
// for a download, its own copy of the chunk page's choice and, when it is to verify, the blocks
// it sent.
struct WorkerFrame {
  std::shared_ptr<Link> link;
  JobEvents& events;
  platform::PortChoice port;
  std::stop_token stop{};
  UpgradeJob job{};
  ChunkChoice choice{};
  std::vector<WrittenBlock> written{};
};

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
