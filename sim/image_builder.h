#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace sim {

// One chunk of an image to build. The payload follows the 128-byte header; the chunk's extent
// (its nextOffset) is header + payload rounded up to `align` bytes, or `extent` when given.
// The last chunk of an image gets nextOffset 0. Header bytes 64..127 are 0xFF.
struct ChunkSpec {
  uint32_t id = 0;
  std::string name;
  std::string version;
  std::string extra;
  uint32_t payloadSize = 0;
  bool withCrc = true;  // false: the header carries NCRC
  uint32_t extent = 0;  // 0: header + payload rounded up to align
  uint32_t align = 1024;
  uint8_t payloadSeed = 1;  // payload bytes are a pattern drawn from this seed
};

// The bytes of a whole image: every chunk at its offset, 0xFF padding between chunks.
std::vector<uint8_t> BuildImage(std::span<const ChunkSpec> chunks);

// The payload bytes BuildImage writes for a chunk (for tests that compare).
std::vector<uint8_t> PayloadFor(const ChunkSpec& chunk);

}  // namespace sim
