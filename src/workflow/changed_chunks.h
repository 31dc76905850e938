#pragma once

#include <string>
#include <vector>

#include "workflow/upgrade_job.h"

// What of a whole image differs from what the box holds, as single chunks to send. The image's
// chunk table must be the box's (the same ids at the same places with the same extents, as
// "version -r" reported them). A chunk whose length and CRC in the image equal the box's is
// kept; one whose CRC can not be compared (NCRC on either side, as the box always reports it
// for 0x04FB0100) is sent; the bootloader chunk is never sent this way. No table is trusted
// while the last write on the box's adapter stands unfinished.
struct ChangedChunks {
  bool tablesMatch = false;
  std::string mismatch;  // why the tables do not match, for the user
  ChunkChoice choice;    // single chunks: the image's block for each chunk to send
  std::vector<std::string> sentNames;
};

ChangedChunks PlanChangedChunks(const UpgradeJob& job, const std::string& imagePath);
