#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "image/chunk_selection.h"
#include "protocol/target_info.h"

// The state of an upgrade: what the connect learnt of the target, which the download works
// from, and the counters of the download under way. A worker has its own copy; the connect
// hands what it learnt to the front end with its final message.
struct UpgradeJob {
  TargetInfo targetInfo{};
  BootVersionText bootVersionText{};
  // The last write on this adapter did not finish (its burn was cut off, or what it burnt did
  // not read back right): the box may hold a half-written flash, and its table is not to be
  // trusted until a whole image has been written.
  bool lastWriteUnfinished = false;
  uint32_t chunkBytes = 0;  // size of the chunk block being sent right now
  uint32_t bytesDone = 0;   // block sizes of the chosen chunks already sent
  uint32_t bytesTotal = 0;  // lengths of every chosen chunk, fixed before the first is sent
  int32_t burnLength = 0;   // bytes against which the burn's progress is scaled
};

// The chunk page's choice as the download reads it. The page fills one and the download worker
// gets its own copy, so the page may change its members while the worker runs.
struct ChunkChoice {
  bool updateAllChunks = true;     // whole image; false: single chunks
  bool includeBootloader = false;  // whole image only: start at address 0
  std::string imagePath;           // whole image only
  // Single chunks only: one entry per chunk of the target's table (same index); a chunk is
  // chosen when its path is present.
  std::vector<ChunkSelection> selections;
  // Additions the user may ask for: read back and compare what was written after the burn, and
  // keep a copy of the whole flash in this file before anything is written.
  bool verifyAfterBurn = false;
  std::optional<std::string> backupPath{};
};
