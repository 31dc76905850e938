#include <algorithm>
#include <array>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

#include "image/choose_chunk.h"
#include "image/chunk_header.h"
#include "image/input_file.h"
#include "protocol/crc32.h"

namespace {

constexpr uint32_t kCrcPieceSize = 1024;

// The header's own numbers must describe a chunk that can stand in an image.
bool HeaderIsSound(const ChunkHeader& header, uint32_t acceptedChunks) {
  if (acceptedChunks > 0 && !IdFitsLaterChunk(header.id)) {
    return false;
  }
  if (header.nextOffset > kMaxNextOffset) {
    return false;
  }
  // Unsigned on purpose: a nextOffset of 1 to 15 wraps round and passes.
  return header.nextOffset == 0 || header.length <= header.nextOffset - kCoveredStart;
}

// Reads the covered bytes in pieces, so an image of any size needs one small buffer.
bool CrcMatches(InputFile& file, uint64_t chunkStart, const ChunkHeader& header) {
  const uint64_t coveredStart = chunkStart + kCoveredStart;
  if (coveredStart + header.length > file.Size()) {
    return false;
  }
  std::array<uint8_t, kCrcPieceSize> piece;
  uint32_t crc = kCrcStart;
  for (uint32_t done = 0; done < header.length;) {
    const uint32_t size = std::min(kCrcPieceSize, header.length - done);
    const auto bytes = std::span(piece).first(size);
    if (!file.ReadAt(coveredStart + done, bytes)) {
      return false;
    }
    crc = Crc32Update(crc, bytes.data(), static_cast<int32_t>(size));
    done += size;
  }
  return crc == header.crc;
}

// How many bytes make up the chunk's block when it is taken from an image.
uint64_t DataLength(const ChunkHeader& header) {
  if (header.id == kZeroMoveChunkId) {
    return uint64_t{header.length} + kCoveredStart;
  }
  return ChunkExtent(header.length, header.nextOffset);
}

// Walks the image's chunk headers from offset 0, checking every header and CRC, and hands each
// sound chunk to visit, which may stop the walk by answering false. True when the whole walk
// was sound and ended at a last chunk.
bool WalkImage(const std::string& path,
               const std::function<bool(const ChunkHeader&, uint32_t offset)>& visit) {
  if (path.empty()) {
    return false;
  }
  auto file = InputFile::Open(path);
  if (!file) {
    return false;
  }
  ChunkHeaderBytes headerBytes;
  uint64_t position = 0;
  uint32_t acceptedChunks = 0;
  // Offsets are 32-bit; a chunk beyond that reach cannot be described to the caller.
  while (position + kChunkHeaderSize <= file->Size() &&
         position <= std::numeric_limits<uint32_t>::max()) {
    if (!file->ReadAt(position, headerBytes)) {
      return false;
    }
    const ChunkHeader header = DecodeChunkHeader(headerBytes);
    if (!HeaderIsSound(header, acceptedChunks)) {
      return false;
    }
    if (header.crc != NCRC && !CrcMatches(*file, position, header)) {
      return false;
    }
    ++acceptedChunks;
    if (!visit(header, static_cast<uint32_t>(position))) {
      return false;
    }
    if (header.nextOffset == 0) {
      return true;
    }
    position += header.nextOffset;
  }
  return false;
}

// The bytes a chunk's block takes from the image; nothing when they could not be described.
std::optional<uint32_t> BlockLength(const ChunkHeader& header) {
  const uint64_t dataLength = DataLength(header);
  if (dataLength > std::numeric_limits<uint32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<uint32_t>(dataLength);
}

}  // namespace

bool FindChunkInImage(const std::string& path, uint32_t wantedId, uint32_t& offset,
                      uint32_t& length, uint8_t (&bootVersion)[16]) {
  bool found = false;
  const bool sound = WalkImage(path, [&](const ChunkHeader& header, uint32_t at) {
    if (header.id == kBootChunkId) {
      std::ranges::copy(header.version, bootVersion);
    }
    if (header.id == wantedId) {
      const std::optional<uint32_t> blockLength = BlockLength(header);
      if (!blockLength) {
        return false;
      }
      offset = at;
      length = *blockLength;
      found = true;
    }
    return true;
  });
  return sound && found;
}

std::optional<std::vector<ImageChunk>> ReadImageTable(const std::string& path) {
  std::vector<ImageChunk> chunks;
  const bool sound = WalkImage(path, [&chunks](const ChunkHeader& header, uint32_t at) {
    const std::optional<uint32_t> blockLength = BlockLength(header);
    if (!blockLength) {
      return false;
    }
    chunks.push_back({header, at, *blockLength});
    return true;
  });
  if (!sound) {
    return std::nullopt;
  }
  return chunks;
}
