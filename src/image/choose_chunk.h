#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "image/chunk_header.h"
#include "image/chunk_selection.h"
#include "image/dialog_service.h"
#include "protocol/target_info.h"

// Why a file can not give a chunk its block.
enum class ChunkFileRefusal {
  CannotOpen,             // the file does not open
  ChunkNotFound,          // an image without a sound chunk of that id
  BootVersionMismatch,    // an image for another bootloader
  FileTooLarge,           // a single-chunk file larger than the chunk's room
  TargetChunkSizeInvalid  // the target reports an extent no block can have
};

// The block a file gives a chunk, or why it can not.
using ChunkFileVerdict = std::variant<ChunkSelection, ChunkFileRefusal>;

// Whether the file at path can supply the target's chunk, and how: a file small enough to be
// one chunk is taken whole (padded to the chunk's extent when sent); a larger one is an image, in
// which the chunk is found by its header and which must carry the target's bootloader version
// (its first 8 bytes). The file is open only for the moment this takes.
ChunkFileVerdict JudgeChunkFile(const std::string& path, const ChunkInfo& chunk,
                                const BootVersionText& bootVersion);

// What the user is told of a refusal.
MessageBoxText RefusalMessage(ChunkFileRefusal refusal);

// The file dialog that asks for a chunk's file: its filter and its title.
inline constexpr const char* kChunkFileFilter = "All File(*.*) |*.*|";
std::string ChunkFileDialogTitle(const ChunkInfo& chunk);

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
