#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "image/chunk_selection.h"
#include "image/dialog_service.h"
#include "protocol/target_info.h"

// What the chunk page hands to ChooseChunkFile: the target's chunks, its selections (same
// index) and, for each list item, the chunk index the item stands for.
struct ChunkListModel {
  std::span<const ChunkInfo> chunks;
  std::span<ChunkSelection> selections;
  std::span<const int32_t> itemChunkIndex;
};

// The chunk page's "Open File" for a list item: asks for a file, decides whether it is a
// single-chunk file or an image to search, checks it, and stores the choice. Returns 1 when a
// file was accepted; 0 leaves the selection exactly as it was.
int32_t ChooseChunkFile(int32_t item, const ChunkListModel& list, DialogService& dialogs);

// Walks an image file, checking every chunk header and CRC on the way; 1 when the whole file
// is sound and a chunk with wantedId was met. bootVersion gets the bootloader chunk's version.
int32_t FindChunkInImage(const std::string& path, uint32_t wantedId, uint32_t& offset,
                         uint32_t& length, uint8_t (&bootVersion)[16]);
