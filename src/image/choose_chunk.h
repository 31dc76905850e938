#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "image/chunk_header.h"
#include "image/chunk_selection.h"
#include "image/dialog_service.h"
#include "protocol/target_info.h"

// What the chunk page hands to ChooseChunkFile: the target's chunks, its selections (same
// index), for each list item the chunk index the item stands for, and the target's bootloader
// version.
struct ChunkListModel {
  std::span<const ChunkInfo> chunks;
  std::span<ChunkSelection> selections;
  std::span<const int32_t> itemChunkIndex;
  BootVersionText bootVersion{};
};

// The chunk page's "Open File" for a list item: asks for a file, decides whether it is a
// single-chunk file or an image to search, checks it, and stores the choice. True when a file
// was accepted; false leaves the selection exactly as it was.
bool ChooseChunkFile(int32_t item, const ChunkListModel& list, DialogService& dialogs);

// One chunk of an image file as the walk found it.
struct ImageChunk {
  ChunkHeader header;
  uint32_t offset;       // where the chunk starts in the file, and in the flash
  uint32_t blockLength;  // the bytes its block takes from the file
};

// Walks an image file, checking every chunk header and CRC on the way; every chunk in file
// order, or nothing when the file is not a sound image.
std::optional<std::vector<ImageChunk>> ReadImageTable(const std::string& path);

// Walks an image file, checking every chunk header and CRC on the way; true when the whole file
// is sound and a chunk with wantedId was met. bootVersion gets the bootloader chunk's version.
bool FindChunkInImage(const std::string& path, uint32_t wantedId, uint32_t& offset,
                      uint32_t& length, uint8_t (&bootVersion)[16]);
