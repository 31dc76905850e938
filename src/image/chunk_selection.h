#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

// The file chosen for one chunk of the target (same index as the target's chunk table).
struct ChunkSelection {
  std::optional<std::string> path;  // absent: no file chosen
  uint32_t offset = 0;              // where the chunk's block starts in the file
  int32_t length = 0;               // bytes that make up the chunk's block
  uint8_t headerMatched = 0;        // 1: found by its header in an image; 0: single-chunk file
};

// The version text of the target's bootloader chunk as a connect found it (all zero before, or
// when the target has no chunk): an image chosen for one chunk must carry the same.
using BootVersionText = std::array<uint8_t, 16>;
