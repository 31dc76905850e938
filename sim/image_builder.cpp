/*
 * Builds firmware images from chunk descriptions and turns descriptions to and from their
 * comma-separated text. BuildImage lays the chunks end to end through AppendChunk, padding each
 * with 0xFF to ExtentOf bytes. Each chunk gets its payload from the seeded pattern of PayloadFor
 * and its header from BuildChunkHeaderBytes, with the CRC patched in afterwards.
 * ParseChunkDescription splits a description at commas and feeds each item to ApplyItem, and
 * DescribeChunk writes the text it reads back. LayoutProblem checks a layout before building, so
 * ExtentOf's throw is not reached for a layout it accepts.
 */
#include "sim/image_builder.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <stdexcept>

#include "image/chunk_header.h"
#include "protocol/crc32.h"
#include "protocol/target_info.h"

namespace sim {
namespace {

// A text field holds at most 15 characters and its zero byte.
constexpr size_t kMaxTextLength = 15;
// A target lists at most this many chunks in its flash information.
constexpr size_t kMaxImageChunks = 15;
// The largest payload that still leaves room for the header inside the largest extent.
constexpr uint32_t kMaxPayload = kMaxNextOffset - kChunkHeaderSize;

ChunkText TextField(const std::string& text) {
  ChunkText field{};
  // Copies at most the field's size and leaves the rest zero. A 16-character text would fill the
  // field with no zero byte, a case ChunkProblem refuses before building.
  std::copy_n(text.begin(), std::min(text.size(), field.size()), field.begin());
  return field;
}

uint32_t CoveredLength(const ChunkDescription& chunk) {
  // The length the header states by default and the byte count the CRC covers: some header bytes
  // plus the payload.
  return kCoveredHeaderBytes + chunk.payloadSize;
}

void AppendChunk(std::vector<uint8_t>& image, const ChunkDescription& chunk, bool last) {
  const size_t start = image.size();
  const uint32_t extent = ExtentOf(chunk);
  // Everything not written below, including the padding after the payload, stays 0xFF.
  image.resize(start + extent, 0xFF);
  std::ranges::copy(PayloadFor(chunk),
                    image.begin() + static_cast<ptrdiff_t>(start) + kChunkHeaderSize);
  // Overrides replace only header fields: the chunk still occupies its true extent and the CRC
  // still covers the true covered length.
  const ChunkHeader header{.id = chunk.id,
                           .length = chunk.headerLength.value_or(CoveredLength(chunk)),
                           .nextOffset = chunk.headerNextOffset.value_or(last ? 0 : extent),
                           .crc = NCRC,
                           .name = TextField(chunk.name),
                           .version = TextField(chunk.version),
                           .extra = TextField(chunk.extra)};
  std::ranges::copy(BuildChunkHeaderBytes(header), image.begin() + static_cast<ptrdiff_t>(start));
  // Computed only after the header bytes are in place, since the covered range starts inside the
  // header. The result is written at offset 12, where a headerCrc override takes its place.
  const uint32_t crc = chunk.withCrc ? Crc32Update(kCrcStart, &image[start + kCoveredStart],
                                                   static_cast<int32_t>(CoveredLength(chunk)))
                                     : NCRC;
  WriteU32BE(chunk.headerCrc.value_or(crc), &image[start + 12]);
}

ChunkDescription DemoChunk(uint32_t id, std::string name, std::string version, uint32_t payloadSize,
                           uint32_t extent, bool withCrc) {
  ChunkDescription chunk;
  chunk.id = id;
  chunk.name = std::move(name);
  chunk.version = std::move(version);
  chunk.payloadSize = payloadSize;
  chunk.withCrc = withCrc;
  chunk.extent = extent;
  // Each demo chunk draws its own pattern from the third byte of its id, e.g. 0x01FE0200 gives
  // seed 0x02.
  chunk.payloadSeed = static_cast<uint8_t>(id >> 8);
  return chunk;
}

std::optional<uint32_t> ParseNumber(std::string_view text) {
  int base = 10;
  // Only a 0x or 0X prefix switches to hexadecimal; for an unsigned value from_chars itself reads
  // neither a prefix nor a sign.
  if (text.starts_with("0x") || text.starts_with("0X")) {
    text.remove_prefix(2);
    base = 16;
  }
  uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  // Rejects an empty number (a bare "0x" included), a value beyond 32 bits and trailing
  // characters, as in "12k".
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

// Sets one field of a chunk from a "key=value" or flag item; false for an unknown item.
bool ApplyTextItem(ChunkDescription& chunk, std::string_view key, std::string_view value) {
  // Text keys are tried before numbers, so "name=0x10" keeps the text. The value runs from the
  // first '=' on, so "name=a=b" gives "a=b".
  std::string* field = key == "name"      ? &chunk.name
                       : key == "version" ? &chunk.version
                       : key == "extra"   ? &chunk.extra
                                          : nullptr;
  if (field == nullptr) {
    return false;
  }
  *field = std::string(value);
  return true;
}

bool ApplyNumberItem(ChunkDescription& chunk, std::string_view key, uint32_t value) {
  if (key == "id") {
    chunk.id = value;
  } else if (key == "payload") {
    chunk.payloadSize = value;
  } else if (key == "extent") {
    chunk.extent = value;
  } else if (key == "align") {
    chunk.align = value;
  } else if (key == "seed" && value <= 0xFF) {
    chunk.payloadSeed = static_cast<uint8_t>(value);
  } else {
    return false;
  }
  return true;
}

bool ApplyItem(ChunkDescription& chunk, std::string_view item, bool& hasId) {
  // A flag sets withCrc. A repeated item of any kind simply overrides the earlier one.
  if (item == "crc" || item == "ncrc") {
    chunk.withCrc = item == "crc";
    return true;
  }
  const auto equals = item.find('=');
  if (equals == std::string_view::npos) {
    return false;
  }
  const auto key = item.substr(0, equals);
  const auto value = item.substr(equals + 1);
  if (ApplyTextItem(chunk, key, value)) {
    return true;
  }
  const auto number = ParseNumber(value);
  if (!number || !ApplyNumberItem(chunk, key, *number)) {
    return false;
  }
  // hasId becomes true only once an id item has parsed successfully.
  hasId = hasId || key == "id";
  return true;
}

std::optional<std::string> ChunkProblem(const ChunkDescription& chunk, bool first) {
  const std::string which = "chunk " + HexNumber(chunk.id) + ": ";
  // The first chunk is exempt from the id rule.
  if (!first && !IdFitsLaterChunk(chunk.id)) {
    return which + "after the first chunk the id's two top bytes must add up to 255";
  }
  if (std::max({chunk.name.size(), chunk.version.size(), chunk.extra.size()}) > kMaxTextLength) {
    return which + "name, version and extra hold at most 15 characters";
  }
  if (chunk.payloadSize > kMaxPayload) {
    return which + "the payload is larger than " + std::to_string(kMaxPayload) + " bytes";
  }
  // Checked before ExtentOf is called below, so ExtentOf's throw for this same case is never
  // reached from here.
  if (chunk.extent != 0 && chunk.extent < kChunkHeaderSize + chunk.payloadSize) {
    return which + "the extent cannot hold the header and the payload";
  }
  if (ExtentOf(chunk) > kMaxNextOffset) {
    return which + "the extent is larger than " + std::to_string(kMaxNextOffset) + " bytes";
  }
  return std::nullopt;
}

}  // namespace

uint32_t ExtentOf(const ChunkDescription& chunk) {
  // Summed in 64 bits so a payload near the 32-bit limit cannot wrap.
  const uint64_t used = uint64_t{kChunkHeaderSize} + chunk.payloadSize;
  if (chunk.extent != 0) {
    if (chunk.extent < used) {
      throw std::invalid_argument("chunk extent cannot hold its header and payload");
    }
    return chunk.extent;
  }
  const uint64_t align = std::max<uint64_t>(chunk.align, 1);
  // Rounds up to a multiple of align. A 128-byte header plus a 1000-byte payload gives 1128, which
  // align 1024 turns into 2048; align 0 or 1 leaves 1128.
  return static_cast<uint32_t>((used + align - 1) / align * align);
}

std::vector<uint8_t> PayloadFor(const ChunkDescription& chunk) {
  std::vector<uint8_t> payload(chunk.payloadSize);
  // A linear congruential sequence whose start depends on the seed, so the same seed always gives
  // the same bytes. Seed 0 still starts from a nonzero state, and each byte is the state's top 8
  // bits.
  uint32_t state = 0x9E3779B9U * (uint32_t{chunk.payloadSeed} + 1);
  for (auto& byte : payload) {
    state = state * 1664525U + 1013904223U;
    byte = static_cast<uint8_t>(state >> 24);
  }
  return payload;
}

std::vector<uint8_t> BuildImage(std::span<const ChunkDescription> chunks) {
  std::vector<uint8_t> image;
  for (size_t i = 0; i < chunks.size(); ++i) {
    // Only the final chunk is marked last and so gets nextOffset 0; an empty span gives an empty
    // image.
    AppendChunk(image, chunks[i], i + 1 == chunks.size());
  }
  return image;
}

std::vector<ChunkDescription> DemoLayout() {
  // The extents add up to 0x100000 bytes, the 1 MiB the declaration promises.
  return {
      DemoChunk(kBootChunkId, "boot", "V1.00", 0x6000, 0x10000, false),
      DemoChunk(kZeroMoveChunkId, "maincode", "2.1", 0x6A000, 0x80000, true),
      DemoChunk(0x01FE0200, "logo", "1.0", 0x9000, 0x20000, true),
      DemoChunk(0x02FD0300, "channels", "1.3", 0x18000, 0x40000, false),
      DemoChunk(0x03FC0400, "config", "1.0", 0x800, 0x10000, true),
  };
}

std::optional<ChunkDescription> ParseChunkDescription(std::string_view description,
                                                      std::string& error) {
  ChunkDescription chunk;
  bool hasId = false;
  size_t start = 0;
  // The loop runs while start is at most the size, so the text after the last comma is also an
  // item. A trailing comma or an empty description therefore yields an empty item, which ApplyItem
  // refuses.
  while (start <= description.size()) {
    const auto comma = std::min(description.find(',', start), description.size());
    const auto item = description.substr(start, comma - start);
    if (!ApplyItem(chunk, item, hasId)) {
      error = "bad item \"" + std::string(item) + "\" in \"" + std::string(description) + "\"";
      return std::nullopt;
    }
    // For "id=5,name=x" the items are "id=5" and "name=x"; after the last one start becomes size +
    // 1 and the loop ends.
    start = comma + 1;
  }
  if (!hasId) {
    error = "no id=N in \"" + std::string(description) + "\"";
    return std::nullopt;
  }
  return chunk;
}

std::string HexNumber(uint32_t value) {
  char text[16];
  // The result is 11 characters with its zero byte, which fits the 16-byte buffer.
  std::snprintf(text, sizeof(text), "0x%08X", value);
  return text;
}

std::string DescribeChunk(const ChunkDescription& chunk) {
  const ChunkDescription defaults;
  std::string text = "id=" + HexNumber(chunk.id) + ",name=" + chunk.name +
                     ",version=" + chunk.version + ",payload=" + HexNumber(chunk.payloadSize);
  if (!chunk.extra.empty()) {
    text += ",extra=" + chunk.extra;
  }
  // Extent, align and seed are written only when they differ from a default chunk's, and extra
  // only when non-empty. Name, version, payload (in hex that ParseNumber reads back) and the CRC
  // flag are always written.
  if (chunk.extent != defaults.extent) {
    text += ",extent=" + HexNumber(chunk.extent);
  }
  if (chunk.align != defaults.align) {
    text += ",align=" + std::to_string(chunk.align);
  }
  if (chunk.payloadSeed != defaults.payloadSeed) {
    text += ",seed=" + std::to_string(chunk.payloadSeed);
  }
  return text + (chunk.withCrc ? ",crc" : ",ncrc");
}

std::optional<std::string> LayoutProblem(std::span<const ChunkDescription> chunks) {
  if (chunks.empty()) {
    return "an image needs at least one chunk";
  }
  if (chunks.size() > kMaxImageChunks) {
    return "a target lists at most " + std::to_string(kMaxImageChunks) + " chunks";
  }
  for (size_t i = 0; i < chunks.size(); ++i) {
    // Checks the chunks in order and returns the first problem found.
    if (auto problem = ChunkProblem(chunks[i], i == 0)) {
      return problem;
    }
  }
  return std::nullopt;
}

}  // namespace sim
