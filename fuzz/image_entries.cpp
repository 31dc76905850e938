#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/entries.h"
#include "fuzz/invariant.h"
#include "image/choose_chunk.h"
#include "image/chunk_header.h"
#include "image/settings.h"
#include "platform/port_map.h"
#include "protocol/target_info.h"

namespace fuzz {
namespace {

// FindChunkInImage reads a file: the input goes into one of this process's own for the call.
class ScratchFile {
 public:
  explicit ScratchFile(Input content)
      : path_(std::filesystem::temp_directory_path() /
              ("stbflash-fuzz-image-" + std::to_string(getpid()))) {
    std::ofstream file(path_, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(content.data()),
               static_cast<std::streamsize>(content.size()));
    Require(file.good(), "the scratch file is written");
  }
  ~ScratchFile() {
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
  }
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  std::string Path() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

constexpr size_t kIdAt = 0;
constexpr size_t kLengthAt = 4;
constexpr size_t kNextOffsetAt = 8;
constexpr size_t kVersionAt = 32;
constexpr size_t kVersionSize = 16;

// The chunk starts met by following nextOffset from offset 0 to the chunk whose nextOffset is
// 0. Empty when a header on the way does not lie wholly within the file.
std::vector<uint64_t> ChainStarts(Input file) {
  std::vector<uint64_t> starts;
  uint64_t start = 0;
  while (start + kChunkHeaderSize <= file.size()) {
    starts.push_back(start);
    const uint32_t nextOffset = ReadU32BE(&file[start + kNextOffsetAt]);
    if (nextOffset == 0) {
      return starts;
    }
    start += nextOffset;
  }
  return {};
}

// Only the first chunk can be the bootloader chunk: its id does not pass the rule for later
// ones. So a version that was written comes from the header at offset 0.
void RequireBootVersionFromFile(Input file, const uint8_t (&bootVersion)[16]) {
  const bool untouched = std::ranges::all_of(bootVersion, [](uint8_t b) { return b == 0xFF; });
  const bool fromBootHeader =
      file.size() >= kChunkHeaderSize && ReadU32BE(&file[kIdAt]) == kBootChunkId &&
      std::equal(bootVersion, bootVersion + kVersionSize, file.begin() + kVersionAt);
  Require(untouched || fromBootHeader, "the boot version is the bootloader chunk's own");
}

// A found chunk is the last one on the chain with the wanted id, and its length is the chunk's
// data length.
void RequireFoundChunk(Input file, uint32_t wantedId, uint32_t offset, uint32_t length) {
  const std::vector<uint64_t> starts = ChainStarts(file);
  const auto last = std::ranges::find_if(starts.rbegin(), starts.rend(), [&](uint64_t start) {
    return ReadU32BE(&file[start + kIdAt]) == wantedId;
  });
  Require(last != starts.rend() && *last == offset,
          "the chunk found is the last one with its id on a chain that ends in the file");
  if (last == starts.rend()) {
    return;
  }
  const uint32_t chunkLength = ReadU32BE(&file[*last + kLengthAt]);
  const uint32_t nextOffset = ReadU32BE(&file[*last + kNextOffsetAt]);
  const uint64_t expected = wantedId == kZeroMoveChunkId ? uint64_t{chunkLength} + kCoveredStart
                                                         : ChunkExtent(chunkLength, nextOffset);
  Require(length == expected, "the length found is the chunk's data length");
}

std::string_view AsText(Input input) {
  return {reinterpret_cast<const char*>(input.data()), input.size()};
}

constexpr std::string_view kChunkMaskedKey = "[Chunk_Masked]:";

// Every comma after the list's first byte ends one id.
void RequireSoundSettings(std::string_view text, const UpgradeSettingsRecord& settings) {
  Require(settings.transferFormat == 1 || settings.transferFormat == 2,
          "a loaded transfer format is 1 or 2");
  Require(settings.maskedCount >= 0 && settings.maskedCount <= kMaxMaskedChunks,
          "the masked ids fit their table");
  const auto key = text.find(kChunkMaskedKey);
  Require(key != std::string_view::npos, "a loaded file has a masked list");
  if (key == std::string_view::npos) {
    return;
  }
  const std::string_view list = text.substr(key + kChunkMaskedKey.size());
  const auto commas = list.empty() ? 0 : std::ranges::count(list.substr(1), ',');
  Require(settings.maskedCount == commas, "every comma of the masked list ends one id");
}

bool IsLineBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

void RequireSoundMapping(std::string_view text, const std::string& path) {
  Require(!path.empty() && !IsLineBlank(path.front()) && !IsLineBlank(path.back()),
          "a mapped path is trimmed");
  Require(path.find_first_of("\r\n") == std::string::npos, "a mapped path is one line");
  Require(text.find(path) != std::string_view::npos, "a mapped path comes from the file");
}

// COM1 to COM32, the ports the port page offers.
constexpr int32_t kComPorts = 32;

}  // namespace

bool RunImageWalk(Input input) {
  FuzzInput in(input);
  const uint32_t wantedId = in.U32();
  const Input file = in.Rest();
  const ScratchFile scratch(file);
  uint32_t offset = 0;
  uint32_t length = 0;
  uint8_t bootVersion[kVersionSize];
  std::memset(bootVersion, 0xFF, sizeof bootVersion);
  const bool found = FindChunkInImage(scratch.Path(), wantedId, offset, length, bootVersion);
  RequireBootVersionFromFile(file, bootVersion);
  if (found) {
    RequireFoundChunk(file, wantedId, offset, length);
  }
  return found;
}

bool RunSettings(Input input) {
  const std::string_view text = AsText(input);
  UpgradeSettingsRecord settings;
  const bool loaded = ParseSettings(text, settings);
  if (loaded) {
    RequireSoundSettings(text, settings);
  }
  bool mapped = false;
  for (int32_t com = 1; com <= kComPorts; ++com) {
    if (const std::optional<std::string> path = platform::FindPortMapping(text, com)) {
      RequireSoundMapping(text, *path);
      mapped = true;
    }
  }
  return loaded && mapped;
}

}  // namespace fuzz
