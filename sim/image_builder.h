#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

// One chunk of an image to build. The payload follows the 128-byte header; the chunk's extent
// (its nextOffset) is header + payload rounded up to `align` bytes, or `extent` when given.
// The last chunk of an image gets nextOffset 0 and is padded to its extent as well. Header
// bytes 64..127 are 0xFF; each text is copied byte for byte (at most 16 bytes) and followed by
// zero bytes.
struct ChunkDescription {
  uint32_t id = 0;
  std::string name;
  std::string version;
  std::string extra;
  uint32_t payloadSize = 0;
  bool withCrc = true;      // false: the header carries NCRC
  uint32_t extent = 0;      // 0: header + payload rounded up to align
  uint32_t align = 1024;    // 0 counts as 1
  uint8_t payloadSeed = 1;  // payload bytes are a pattern drawn from this seed
  // Header numbers written in place of the true ones, for images with a fault in them. The
  // chunks are still laid out by their true extents and the CRC covers the true length.
  std::optional<uint32_t> headerLength;
  std::optional<uint32_t> headerNextOffset;
  std::optional<uint32_t> headerCrc;
};

// The bytes a chunk occupies in the image. Throws std::invalid_argument when a given extent
// cannot hold the header and the payload.
uint32_t ExtentOf(const ChunkDescription& chunk);

// The bytes of a whole image: every chunk at its offset, 0xFF padding between chunks.
std::vector<uint8_t> BuildImage(std::span<const ChunkDescription> chunks);

// The payload bytes BuildImage writes for a chunk (for tests that compare).
std::vector<uint8_t> PayloadFor(const ChunkDescription& chunk);

// A 1 MiB layout for demos: the bootloader chunk 0xE3000010 (version "V1.00") first, then
// chunks whose ids' two top bytes add up to 255.
std::vector<ChunkDescription> DemoLayout();

// One chunk from its description, comma-separated: id=N (required), name=TEXT, version=TEXT,
// extra=TEXT, payload=N, extent=N, align=N, seed=N, and the flags crc (the default) or ncrc.
// Numbers are decimal or 0x-prefixed hexadecimal. On a bad description, error says why.
std::optional<ChunkDescription> ParseChunkDescription(std::string_view description,
                                                      std::string& error);

// The description that ParseChunkDescription reads back into the same chunk (header overrides
// aside).
std::string DescribeChunk(const ChunkDescription& chunk);

// "0x" and eight upper-case hexadecimal digits.
std::string HexNumber(uint32_t value);

// Why a layout would not make an image that the tool accepts: nothing when it would.
std::optional<std::string> LayoutProblem(std::span<const ChunkDescription> chunks);

}  // namespace sim
