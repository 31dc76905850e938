#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "protocol/big_endian.h"
#include "protocol/target_info.h"

// The 128-byte header that opens every chunk, in an image file and in the target's flash.
// Numbers are stored most significant byte first.
inline constexpr uint32_t kChunkHeaderSize = 128;
// The CRC and the length count from this header offset on.
inline constexpr uint32_t kCoveredStart = 16;
// Header bytes that the length counts besides the payload (offsets 16 to 127).
inline constexpr uint32_t kCoveredHeaderBytes = kChunkHeaderSize - kCoveredStart;
// No chunk of an image may reach further than this to the next one.
inline constexpr uint32_t kMaxNextOffset = 0x200000;

using ChunkText = std::array<uint8_t, 16>;
using ChunkHeaderBytes = std::array<uint8_t, kChunkHeaderSize>;

struct ChunkHeader {
  uint32_t id = 0;
  uint32_t length = 0;      // bytes covered by crc, from header offset 16 on
  uint32_t nextOffset = 0;  // from this chunk's start to the next one's; 0 in the last chunk
  uint32_t crc = 0;         // or NCRC
  ChunkText name{};         // texts exactly as stored: text, zero byte, whatever follows
  ChunkText version{};
  ChunkText extra{};
  bool operator==(const ChunkHeader&) const = default;
};

// Header bytes 0 to 63 hold the numbers and the texts; nothing interprets the rest.
inline constexpr uint32_t kInterpretedHeaderSize = 64;

ChunkHeader DecodeChunkHeader(const ChunkHeaderBytes& bytes);
// Header bytes 64 to 127, which nothing interprets, are 0xFF.
ChunkHeaderBytes BuildChunkHeaderBytes(const ChunkHeader& header);
// Writes header's numbers over the first bytes of a header, and each of its texts up to and
// including the text's zero byte (all 16 bytes when it has none): the bytes after a copied
// zero byte keep what they held.
void OverlayChunkHeader(const ChunkHeader& header,
                        std::span<uint8_t, kInterpretedHeaderSize> bytes);
// Gives a chunk (header and what follows it) the length, and the CRC of the length bytes from
// header offset 16 on, that the chunk must hold. The chunk must reach that far.
void SealChunk(std::span<uint8_t> chunk, uint32_t length);

// The CRC of a chunk's covered bytes (from header offset 16 on, length bytes), as the chunk's
// CRC field should hold it (unless that is NCRC).
uint32_t CoveredCrc(std::span<const uint8_t> covered);

// Every chunk of an image after the first carries an id whose two top bytes add up to 255.
bool IdFitsLaterChunk(uint32_t id);

// The bytes a chunk occupies: nextOffset, or length + 16 in the last chunk (no wrap-around).
uint64_t ChunkExtent(uint32_t length, uint32_t nextOffset);
