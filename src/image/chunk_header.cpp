/*
 * Converts between a chunk's 128-byte header and the ChunkHeader struct, with four big-endian
 * numbers and three 16-byte texts at fixed offsets in bytes 0 to 63. DecodeChunkHeader reads those
 * bytes; BuildChunkHeaderBytes writes them over a header filled with 0xFF; OverlayChunkHeader
 * rewrites them in place inside an existing header. SealChunk stores a chunk's length and the CRC
 * of its covered bytes, from header offset 16 on, which CoveredCrc computes.
 */
#include "image/chunk_header.h"

#include <algorithm>

#include "protocol/crc32.h"

namespace {

// Four 4-byte numbers at 0, 4, 8 and 12, then three 16-byte texts, which end at byte 64.
constexpr uint32_t kIdAt = 0;
constexpr uint32_t kLengthAt = 4;
constexpr uint32_t kNextOffsetAt = 8;
constexpr uint32_t kCrcAt = 12;
constexpr uint32_t kNameAt = 16;
constexpr uint32_t kVersionAt = 32;
constexpr uint32_t kExtraAt = 48;

ChunkText TextAt(const ChunkHeaderBytes& bytes, uint32_t at) {
  ChunkText text{};
  std::copy_n(bytes.begin() + at, text.size(), text.begin());
  return text;
}

void OverlayText(const ChunkText& text, uint8_t* at) {
  const auto end = std::ranges::find(text, uint8_t{0});
  // Copying through the zero byte: for "AB\0" followed by other bytes, 3 bytes are written and
  // at[3] to at[15] keep what they held.
  std::copy(text.begin(), end == text.end() ? end : end + 1, at);
}

}  // namespace

ChunkHeader DecodeChunkHeader(const ChunkHeaderBytes& bytes) {
  return ChunkHeader{.id = ReadU32BE(&bytes[kIdAt]),
                     .length = ReadU32BE(&bytes[kLengthAt]),
                     .nextOffset = ReadU32BE(&bytes[kNextOffsetAt]),
                     .crc = ReadU32BE(&bytes[kCrcAt]),
                     .name = TextAt(bytes, kNameAt),
                     .version = TextAt(bytes, kVersionAt),
                     .extra = TextAt(bytes, kExtraAt)};
}

ChunkHeaderBytes BuildChunkHeaderBytes(const ChunkHeader& header) {
  ChunkHeaderBytes bytes;
  bytes.fill(0xFF);
  WriteU32BE(header.id, &bytes[kIdAt]);
  WriteU32BE(header.length, &bytes[kLengthAt]);
  WriteU32BE(header.nextOffset, &bytes[kNextOffsetAt]);
  WriteU32BE(header.crc, &bytes[kCrcAt]);
  std::ranges::copy(header.name, bytes.begin() + kNameAt);
  std::ranges::copy(header.version, bytes.begin() + kVersionAt);
  std::ranges::copy(header.extra, bytes.begin() + kExtraAt);
  return bytes;
}

bool IdFitsLaterChunk(uint32_t id) {
  // Example: id 0x01FE0000 gives 0x01 + 0xFE = 0xFF and fits.
  return ((id >> 24) & 0xFF) + ((id >> 16) & 0xFF) == 0xFF;
}

uint64_t ChunkExtent(uint32_t length, uint32_t nextOffset) {
  // Example: length 100 with nextOffset 0 gives 116; any nonzero nextOffset is taken as it stands.
  return nextOffset != 0 ? nextOffset : uint64_t{length} + kCoveredStart;
}

void OverlayChunkHeader(const ChunkHeader& header,
                        std::span<uint8_t, kInterpretedHeaderSize> bytes) {
  WriteU32BE(header.id, &bytes[kIdAt]);
  WriteU32BE(header.length, &bytes[kLengthAt]);
  WriteU32BE(header.nextOffset, &bytes[kNextOffsetAt]);
  WriteU32BE(header.crc, &bytes[kCrcAt]);
  OverlayText(header.name, &bytes[kNameAt]);
  OverlayText(header.version, &bytes[kVersionAt]);
  OverlayText(header.extra, &bytes[kExtraAt]);
}

void SealChunk(std::span<uint8_t> chunk, uint32_t length) {
  WriteU32BE(length, &chunk[kLengthAt]);
  // The CRC covers only bytes from offset 16 on, so the length and CRC fields at 4 and 12 are not
  // part of what it hashes.
  WriteU32BE(CoveredCrc(chunk.subspan(kCoveredStart, length)), &chunk[kCrcAt]);
}

uint32_t CoveredCrc(std::span<const uint8_t> covered) {
  return Crc32Update(kCrcStart, covered.data(), static_cast<int32_t>(covered.size()));
}
