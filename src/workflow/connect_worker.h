#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/port_choice.h"
#include "protocol/link.h"
#include "workflow/upgrade_job.h"
#include "workflow/view_channel.h"
#include "workflow/worker_thread.h"

// A block a download sent and the flash address it went to, kept for the read-back.
struct WrittenBlock {
  uint32_t address;
  std::vector<uint8_t> bytes;
};

// What a connect or download worker works with: the line, the view it reports to, the port to
// open, its own copy of the job (for a download, what the connect learnt) and, for a download,
// its own copy of the chunk page's choice and, when it is to verify, the blocks it sent. Only
// the line and the view are shared, and the front end may detach the view at any time: the
// worker then goes on without touching anything of it.
struct WorkerFrame {
  std::shared_ptr<Link> link;
  std::shared_ptr<WizardChannel> view;
  platform::PortChoice port;
  UpgradeJob job;
  ChunkChoice choice;
  std::vector<WrittenBlock> written{};
};

// The connect worker's procedure: opens the port, finds the bootloader, reads the flash
// information and the bootloader's version into frame.job, ends its job on the line (the port
// closed) and posts UM_CONNECT_DONE or UM_CONNECT_FAILED with the job. True when connected.
bool ConnectWorker(WorkerFrame& frame);

// Opens the port and runs the probe; true when the bootloader answered. A failed probe's
// message box has been shown (and closed) when it returns false.
bool OpenAndProbe(WorkerFrame& frame);

// Starts ConnectWorker on its own thread.
WorkerThread StartConnectWorker(WorkerFrame frame);
