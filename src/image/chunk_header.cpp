#include "image/chunk_header.h"

#include <algorithm>

namespace {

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
  return ((id >> 24) & 0xFF) + ((id >> 16) & 0xFF) == 0xFF;
}

uint64_t ChunkExtent(uint32_t length, uint32_t nextOffset) {
  return nextOffset != 0 ? nextOffset : uint64_t{length} + kCoveredStart;
}
