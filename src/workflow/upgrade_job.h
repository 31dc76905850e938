#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image/chunk_selection.h"
#include "protocol/target_info.h"

// The state the wizard keeps between its connect and its download: the target's flash
// information and the counters of the download under way. The frame holds it through a
// shared pointer and a running worker holds another, so a worker that outlives the frame
// still writes into a live object.
struct UpgradeJob {
  TargetInfo targetInfo{};
  uint32_t chunkBytes = 0;  // size of the chunk block being sent right now
  uint32_t bytesDone = 0;   // block sizes of the chosen chunks already sent
  uint32_t bytesTotal = 0;  // lengths of every chosen chunk, fixed before the first is sent
  int32_t burnLength = 0;   // bytes against which the burn's progress is scaled
};

// The chunk page's choice as the download reads it. The page fills one and the download worker
// gets its own copy, so the page may change its members while the worker runs.
struct ChunkChoice {
  int32_t updateAllChunks = 1;    // non-zero: whole image; zero: single chunks
  int32_t includeBootloader = 0;  // whole image only: start at address 0
  std::string imagePath;          // whole image only
  // Single chunks only: one entry per chunk of the target's table (same index); a chunk is
  // chosen when its path is present.
  std::vector<ChunkSelection> selections;
};
