#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "platform/port_choice.h"
#include "protocol/link.h"
#include "workflow/job_events.h"
#include "workflow/upgrade_job.h"
#include "workflow/write_journal.h"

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
  // Why a file the job wrote (an upload's, a backup) could not be written, as the system put it.
  std::string fileProblem{};
  // The settings an auto-rate search tried when no box answered on any of them.
  std::vector<platform::LineSettings> unansweredLines{};
  // Where writes that did not finish are remembered; none: nowhere (they are then not guarded).
  std::optional<WriteJournal> journal{};
};
