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

uint32_t ReadBigEndian32(const uint8_t* bytes) {
  return (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) |
         uint32_t{bytes[3]};
}

void WriteBigEndian32(uint32_t value, uint8_t* bytes) {
  bytes[0] = static_cast<uint8_t>(value >> 24);
  bytes[1] = static_cast<uint8_t>(value >> 16);
  bytes[2] = static_cast<uint8_t>(value >> 8);
  bytes[3] = static_cast<uint8_t>(value);
}

ChunkHeader DecodeChunkHeader(const ChunkHeaderBytes& bytes) {
  return ChunkHeader{.id = ReadBigEndian32(&bytes[kIdAt]),
                     .length = ReadBigEndian32(&bytes[kLengthAt]),
                     .nextOffset = ReadBigEndian32(&bytes[kNextOffsetAt]),
                     .crc = ReadBigEndian32(&bytes[kCrcAt]),
                     .name = TextAt(bytes, kNameAt),
                     .version = TextAt(bytes, kVersionAt),
                     .extra = TextAt(bytes, kExtraAt)};
}

ChunkHeaderBytes BuildChunkHeaderBytes(const ChunkHeader& header) {
  ChunkHeaderBytes bytes;
  bytes.fill(0xFF);
  WriteBigEndian32(header.id, &bytes[kIdAt]);
  WriteBigEndian32(header.length, &bytes[kLengthAt]);
  WriteBigEndian32(header.nextOffset, &bytes[kNextOffsetAt]);
  WriteBigEndian32(header.crc, &bytes[kCrcAt]);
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
