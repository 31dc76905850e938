#include "image/choose_chunk.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "image/chunk_header.h"
#include "image/input_file.h"

namespace {

// The target's bootloader version is compared on its first bytes only.
constexpr size_t kComparedVersionBytes = 8;
// A block holds at least its chunk's header and never more than an image chunk can hold.
constexpr uint64_t kMinBlockLength = kChunkHeaderSize;
constexpr uint64_t kMaxBlockLength = kMaxNextOffset;

bool IsPlausibleBlockLength(uint64_t length) {
  return length >= kMinBlockLength && length <= kMaxBlockLength;
}

// A file small enough to be one chunk: it must fit behind the header the download puts in front
// of it, or from the block's start for the bootloader chunk, which carries its own header.
ChunkFileVerdict SingleChunkVerdict(const std::string& path, uint64_t fileSize,
                                    const ChunkInfo& chunk, uint64_t extent) {
  if (!IsPlausibleBlockLength(extent)) {
    return ChunkFileRefusal::TargetChunkSizeInvalid;
  }
  const uint64_t room = chunk.id == kBootChunkId ? extent : extent - kChunkHeaderSize;
  if (fileSize > room) {
    return ChunkFileRefusal::FileTooLarge;
  }
  return ChunkSelection{
      .path = path, .offset = 0, .length = static_cast<int32_t>(extent), .headerMatched = 0};
}

bool BootVersionsMatch(const uint8_t (&imageVersion)[16], const BootVersionText& targetVersion) {
  return std::equal(imageVersion, imageVersion + kComparedVersionBytes, targetVersion.begin());
}

// The block an image names must lie within the file, or the download could not read it.
ChunkFileVerdict ImageVerdict(const std::string& path, uint64_t fileSize, const ChunkInfo& chunk,
                              const BootVersionText& targetVersion) {
  uint8_t bootVersion[16];
  std::fill(std::begin(bootVersion), std::end(bootVersion), uint8_t{0xFF});
  uint32_t offset = 0;
  uint32_t length = 0;
  if (!FindChunkInImage(path, chunk.id, offset, length, bootVersion) ||
      !IsPlausibleBlockLength(length) || uint64_t{offset} + length > fileSize) {
    return ChunkFileRefusal::ChunkNotFound;
  }
  if (!BootVersionsMatch(bootVersion, targetVersion)) {
    return ChunkFileRefusal::BootVersionMismatch;
  }
  return ChunkSelection{
      .path = path, .offset = offset, .length = static_cast<int32_t>(length), .headerMatched = 1};
}

std::optional<uint64_t> SizeOfFile(const std::string& path) {
  const auto file = InputFile::Open(path);
  if (!file) {
    return std::nullopt;
  }
  return file->Size();
}

}  // namespace

ChunkFileVerdict JudgeChunkFile(const std::string& path, const ChunkInfo& chunk,
                                const BootVersionText& bootVersion) {
  const auto size = SizeOfFile(path);
  if (!size) {
    return ChunkFileRefusal::CannotOpen;
  }
  const uint64_t extent = ChunkExtent(chunk.length, chunk.nextOffset);
  if (*size <= extent + kChunkHeaderSize) {
    return SingleChunkVerdict(path, *size, chunk, extent);
  }
  return ImageVerdict(path, *size, chunk, bootVersion);
}

MessageBoxText RefusalMessage(ChunkFileRefusal refusal) {
  switch (refusal) {
    case ChunkFileRefusal::CannotOpen:
      return {"Can not open file!", "Error", MessageIcon::Error};
    case ChunkFileRefusal::ChunkNotFound:
      return {"could not find corresponding chunk.", "", MessageIcon::Warning};
    case ChunkFileRefusal::BootVersionMismatch:
      return {"Bootloader version not compatible.", "", MessageIcon::Warning};
    case ChunkFileRefusal::FileTooLarge:
      return {"File is too large for this chunk.", "", MessageIcon::Warning};
    case ChunkFileRefusal::TargetChunkSizeInvalid:
      break;
  }
  return {"Chunk size of the target is not valid.", "", MessageIcon::Warning};
}

std::string ChunkFileDialogTitle(const ChunkInfo& chunk) {
  return "Open a file for chunk " + std::string(chunk.name, strnlen(chunk.name, sizeof chunk.name));
}
