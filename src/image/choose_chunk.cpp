#include "image/choose_chunk.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "image/chunk_header.h"
#include "image/input_file.h"

namespace {

constexpr const char* kChunkFileFilter = "All File(*.*) |*.*|";
constexpr const char* kCannotOpen = "Can not open file!";
constexpr const char* kChunkNotFound = "could not find corresponding chunk.";
constexpr const char* kBootVersionMismatch = "Bootloader version not compatible.";
constexpr const char* kFileTooLarge = "File is too large for this chunk.";
constexpr const char* kTargetChunkSizeInvalid = "Chunk size of the target is not valid.";

// The target's bootloader version is compared on its first bytes only.
constexpr size_t kComparedVersionBytes = 8;
// A block holds at least its chunk's header and never more than an image chunk can hold.
constexpr uint64_t kMinBlockLength = kChunkHeaderSize;
constexpr uint64_t kMaxBlockLength = kMaxNextOffset;

bool IsPlausibleBlockLength(uint64_t length) {
  return length >= kMinBlockLength && length <= kMaxBlockLength;
}

std::optional<size_t> TargetChunkIndex(int32_t item, const ChunkListModel& list) {
  if (item < 0 || static_cast<size_t>(item) >= list.itemChunkIndex.size()) {
    return std::nullopt;
  }
  const int32_t index = list.itemChunkIndex[static_cast<size_t>(item)];
  if (index < 0 || static_cast<size_t>(index) >= list.chunks.size() ||
      static_cast<size_t>(index) >= list.selections.size()) {
    return std::nullopt;
  }
  return static_cast<size_t>(index);
}

void Warn(DialogService& dialogs, const char* text) {
  dialogs.ShowMessage(MessageBoxText{.text = text, .caption = {}, .icon = MessageIcon::Warning});
}

// A file small enough to be one chunk: taken whole, padded to the chunk's extent when sent. It
// must fit behind the header the download puts in front of it, or from the block's start for
// the bootloader chunk, which carries its own header.
std::optional<ChunkSelection> SingleChunkChoice(const std::string& path, uint64_t fileSize,
                                                const ChunkInfo& chunk, uint64_t extent,
                                                DialogService& dialogs) {
  if (!IsPlausibleBlockLength(extent)) {
    Warn(dialogs, kTargetChunkSizeInvalid);
    return std::nullopt;
  }
  const uint64_t room = chunk.id == kBootChunkId ? extent : extent - kChunkHeaderSize;
  if (fileSize > room) {
    Warn(dialogs, kFileTooLarge);
    return std::nullopt;
  }
  return ChunkSelection{
      .path = path, .offset = 0, .length = static_cast<int32_t>(extent), .headerMatched = 0};
}

bool BootVersionsMatch(const uint8_t (&imageVersion)[16], const BootVersionText& targetVersion) {
  return std::equal(imageVersion, imageVersion + kComparedVersionBytes, targetVersion.begin());
}

// A larger file is an image: the chunk is found by its header, and the image must come with
// the target's bootloader version. The block it names must lie within the file, or the
// download could not read it.
std::optional<ChunkSelection> ImageChoice(const std::string& path, uint64_t fileSize,
                                          const ChunkInfo& chunk,
                                          const BootVersionText& targetVersion,
                                          DialogService& dialogs) {
  uint8_t bootVersion[16];
  std::fill(std::begin(bootVersion), std::end(bootVersion), uint8_t{0xFF});
  uint32_t offset = 0;
  uint32_t length = 0;
  if (!FindChunkInImage(path, chunk.id, offset, length, bootVersion) ||
      !IsPlausibleBlockLength(length) || uint64_t{offset} + length > fileSize) {
    Warn(dialogs, kChunkNotFound);
    return std::nullopt;
  }
  if (!BootVersionsMatch(bootVersion, targetVersion)) {
    Warn(dialogs, kBootVersionMismatch);
    return std::nullopt;
  }
  return ChunkSelection{
      .path = path, .offset = offset, .length = static_cast<int32_t>(length), .headerMatched = 1};
}

// The file is open only for the moment it takes to learn its size.
std::optional<uint64_t> SizeOfFile(const std::string& path) {
  const auto file = InputFile::Open(path);
  if (!file) {
    return std::nullopt;
  }
  return file->Size();
}

std::optional<ChunkSelection> DecideChoice(const std::string& path, const ChunkInfo& chunk,
                                           const BootVersionText& targetVersion,
                                           DialogService& dialogs) {
  const auto size = SizeOfFile(path);
  if (!size) {
    dialogs.ShowMessage(
        MessageBoxText{.text = kCannotOpen, .caption = "Error", .icon = MessageIcon::Error});
    return std::nullopt;
  }
  const uint64_t fileSize = *size;
  const uint64_t extent = ChunkExtent(chunk.length, chunk.nextOffset);
  if (fileSize <= extent + kChunkHeaderSize) {
    return SingleChunkChoice(path, fileSize, chunk, extent, dialogs);
  }
  return ImageChoice(path, fileSize, chunk, targetVersion, dialogs);
}

}  // namespace

bool ChooseChunkFile(int32_t item, const ChunkListModel& list, DialogService& dialogs) {
  const auto chunkIndex = TargetChunkIndex(item, list);
  if (!chunkIndex) {
    return false;
  }
  const ChunkInfo& chunk = list.chunks[*chunkIndex];
  const std::string name(chunk.name, strnlen(chunk.name, sizeof chunk.name));
  const auto path = dialogs.AskOpenFile(kChunkFileFilter, "Open a file for chunk " + name);
  if (!path) {
    return false;
  }
  auto choice = DecideChoice(*path, chunk, list.bootVersion, dialogs);
  if (!choice) {
    return false;
  }
  list.selections[*chunkIndex] = std::move(*choice);
  return true;
}
