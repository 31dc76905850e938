/*
 * Compares an image's chunk table with the table the last connect read from the box, and turns the
 * differences into a single-chunk choice. PlanChangedChunks reads the image table and checks each
 * chunk's place with PlaceMismatch, stopping at the first difference. It then picks the chunks to
 * send with MustBeSent. tablesMatch is set only after every chunk has passed.
 */
#include "workflow/changed_chunks.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>

#include "image/choose_chunk.h"
#include "image/chunk_header.h"
#include "workflow/download_safeguards.h"

namespace {

// "0x%08X" of any 32-bit value is ten characters, so 16 leaves room for the terminator.
std::string HexText(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", value);
  return text;
}

// The name array need not be terminated; strnlen keeps the copy inside it.
std::string NameOf(const ChunkInfo& chunk) {
  return {chunk.name, strnlen(chunk.name, sizeof chunk.name)};
}

// Why the image's chunk differs in place from the box's; empty when it does not.
std::string PlaceMismatch(const ImageChunk& image, const ChunkInfo& box, uint32_t boxAddress) {
  const std::string name = "chunk " + NameOf(box) + " (" + HexText(box.id) + ")";
  if (image.header.id != box.id) {
    return "the image has " + HexText(image.header.id) + " where the box has " + name;
  }
  if (image.offset != boxAddress) {
    return name + " starts at " + HexText(image.offset) + " in the image, at " +
           HexText(boxAddress) + " on the box";
  }
  // Only the room each side takes is compared here; a differing length within the same room passes
  // and is left to MustBeSent.
  if (ChunkExtent(image.header.length, image.header.nextOffset) !=
      ChunkExtent(box.length, box.nextOffset)) {
    return name + " takes other room in the image than on the box";
  }
  return {};
}

bool MustBeSent(const ImageChunk& image, const ChunkInfo& box) {
  return image.header.crc == NCRC || box.crc == NCRC || image.header.length != box.length ||
         image.header.crc != box.crc;
}

}  // namespace

ChangedChunks PlanChangedChunks(const UpgradeJob& job, const std::string& imagePath) {
  ChangedChunks plan;
  if (job.lastWriteUnfinished) {
    // A burn cut off leaves a chunk with its new header over old data: the table would claim it.
    plan.mismatch = "the last write on this port did not finish";
    return plan;
  }
  const TargetInfo& info = job.targetInfo;
  const uint32_t count = std::min(info.chunkCount, kMaxChunks);
  const std::optional<std::vector<ImageChunk>> image = ReadImageTable(imagePath);
  if (!image) {
    plan.mismatch = "the image is not a sound chunk image";
    return plan;
  }
  // Both sides use the capped count, so a box reporting more than kMaxChunks is compared on its
  // first kMaxChunks chunks only.
  if (image->size() != count) {
    plan.mismatch = "the image has " + std::to_string(image->size()) + " chunks, the box " +
                    std::to_string(count);
    return plan;
  }
  plan.choice.updateAllChunks = false;
  plan.choice.selections.resize(count);
  for (uint32_t i = 0; i < count; ++i) {
    const ImageChunk& chunk = (*image)[i];
    const ChunkInfo& box = info.chunks[i];
    plan.mismatch = PlaceMismatch(chunk, box, ChunkAddress(info, i));
    if (!plan.mismatch.empty()) {
      return plan;
    }
    if (box.id != kBootChunkId && MustBeSent(chunk, box)) {
      // The block is taken from the image at the chunk's offset, with its block length as the
      // selection's length.
      plan.choice.selections[i] = {imagePath, chunk.offset, static_cast<int32_t>(chunk.blockLength),
                                   1};
      plan.sentNames.push_back(NameOf(box));
    }
  }
  plan.tablesMatch = true;
  return plan;
}
