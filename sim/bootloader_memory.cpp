/*
 * Keeps two copies of the flash: downloads (Store, Move, EndChunkBlock) write into staging at or
 * around cursor_ and widen the written span, and Burn copies staging onto the flash and starts a
 * new session. Chunks walks the headers in the flash, not in staging, so moves and the version
 * answer see the layout from before the session's writes. A header holds the id at offset 0, the
 * length at 4 and the offset to the next header at 8.
 */
#include "sim/bootloader_memory.h"

#include <algorithm>

#include "protocol/target_info.h"

namespace sim {
namespace {

// Size of a chunk header, and also how many header bytes FlashInformation copies per chunk.
constexpr uint32_t kHeaderSize = 128;
// The id erased flash reads as; it ends the chunk walk.
constexpr uint32_t kErasedId = 0xFFFFFFFF;
// A bound on the walk, far above any real chunk table, so a looping table cannot hang it.
constexpr size_t kMaxWalk = 64;

}  // namespace

Memory::Memory(std::vector<uint8_t> flash, uint32_t size) : flash_(std::move(flash)) {
  // A shorter image is padded with erased bytes; a longer one is cut to size.
  flash_.resize(size, 0xFF);
  StartSession();
}

uint8_t Memory::FlashByte(uint64_t address) const {
  return address < flash_.size() ? flash_[address] : uint8_t{0xFF};
}

void Memory::StartSession() {
  staging_ = flash_;
  cursor_ = 0;
  transferred_ = 0;
  writtenStart_ = 0;
  writtenEnd_ = 0;
}

// Callers have checked the range against the flash's size.
void Memory::MarkWritten(uint64_t start, uint64_t end) {
  if (start >= end) {
    return;
  }
  // An empty span is replaced outright, so a first write at a high address does not stretch the
  // span down to 0.
  if (writtenStart_ == writtenEnd_) {
    writtenStart_ = static_cast<uint32_t>(start);
    writtenEnd_ = static_cast<uint32_t>(end);
    return;
  }
  writtenStart_ = std::min(writtenStart_, static_cast<uint32_t>(start));
  writtenEnd_ = std::max(writtenEnd_, static_cast<uint32_t>(end));
}

bool Memory::SetCursor(uint32_t address) {
  // An address equal to Size is allowed: a cursor at the end, where only empty writes fit.
  if (address > Size()) {
    return false;
  }
  cursor_ = address;
  return true;
}

bool Memory::Move(uint32_t chunkId, uint32_t size) {
  const std::vector<ChunkPlace> chunks = Chunks();
  const auto chunk = std::find_if(chunks.begin(), chunks.end(), [chunkId](const ChunkPlace& place) {
    return place.id == chunkId;
  });
  if (chunk == chunks.end()) {
    return false;
  }
  // A size of 0 moves the chunk's whole extent.
  const uint32_t count = size != 0 ? size : chunk->extent;
  if (uint64_t{cursor_} + count > Size()) {
    return false;
  }
  // Read through FlashByte from the flash, so a source running past the flash end reads as 0xFF.
  wire::Bytes kept(count);
  for (uint32_t i = 0; i < count; ++i) {
    kept[i] = FlashByte(uint64_t{chunk->offset} + i);
  }
  std::copy(kept.begin(), kept.end(), staging_.begin() + cursor_);
  MarkWritten(cursor_, uint64_t{cursor_} + count);
  cursor_ += count;
  return true;
}

bool Memory::Store(uint64_t address, std::span<const uint8_t> data) {
  // Compared in 64 bits, so a large address cannot wrap round.
  if (address + data.size() > Size()) {
    return false;
  }
  std::copy(data.begin(), data.end(), staging_.begin() + static_cast<ptrdiff_t>(address));
  MarkWritten(address, address + data.size());
  return true;
}

void Memory::Accept(uint32_t cursor, uint32_t count) {
  // Accept only moves the cursor and counts bytes; Store is what writes them.
  cursor_ = cursor;
  transferred_ += count;
}

void Memory::EndChunkBlock(uint32_t blockStart, uint32_t length) {
  // A block shorter than a header cannot hold one.
  if (length < kHeaderSize) {
    return;
  }
  const std::span<const uint8_t> header(staging_.data() + blockStart, kHeaderSize);
  // The field at 8 is the offset to the next header, so chunkEnd is where the next chunk starts.
  const uint64_t chunkEnd = uint64_t{blockStart} + wire::U32At(header, 8);
  // Only the zero-move chunk qualifies, and only when its end lies past the cursor and within the
  // flash: blockStart 0x1000, next offset 0x800 and cursor 0x1200 erase 0x1200 up to 0x1800 and
  // leave the cursor at 0x1800.
  if (wire::U32At(header, 0) != kZeroMoveChunkId || chunkEnd <= cursor_ || chunkEnd > Size()) {
    return;
  }
  std::fill(staging_.begin() + cursor_, staging_.begin() + static_cast<ptrdiff_t>(chunkEnd), 0xFF);
  MarkWritten(cursor_, chunkEnd);
  cursor_ = static_cast<uint32_t>(chunkEnd);
}

uint32_t Memory::TransferredUnits() const {
  // Rounded up to whole packages, so a single byte counts as one unit.
  return static_cast<uint32_t>((transferred_ + wire::kPackageSize - 1) / wire::kPackageSize);
}

void Memory::Burn() {
  // The whole staging copy replaces the flash, not only the written span.
  flash_ = staging_;
  StartSession();
}

void Memory::BurnFirst(uint32_t count) {
  const auto start = staging_.begin() + writtenStart_;
  // Copies from the written span's start, at most BurnSize bytes, and leaves staging and the
  // cursor as they are.
  std::copy(start, start + std::min(count, BurnSize()), flash_.begin() + writtenStart_);
}

std::vector<ChunkPlace> Memory::Chunks() const {
  std::vector<ChunkPlace> chunks;
  uint64_t offset = 0;
  // The walk stops at a header that would pass the end, after kMaxWalk chunks, at an erased id, or
  // after a next offset of 0.
  while (offset + kHeaderSize <= Size() && chunks.size() < kMaxWalk) {
    const std::span<const uint8_t> header(flash_.data() + offset, kHeaderSize);
    const uint32_t id = wire::U32At(header, 0);
    if (id == kErasedId) {
      break;
    }
    const uint32_t length = wire::U32At(header, 4);
    const uint32_t nextOffset = wire::U32At(header, 8);
    // The last chunk's extent is its length plus 16; earlier ones reach to the next header.
    const uint32_t extent = nextOffset != 0 ? nextOffset : length + 16;
    chunks.push_back({static_cast<uint32_t>(offset), id, extent});
    if (nextOffset == 0) {
      break;
    }
    // offset is 64-bit, so a huge next offset ends the walk at the size check instead of wrapping.
    offset += nextOffset;
  }
  return chunks;
}

void Memory::SpoilByte(uint32_t address) {
  if (address < flash_.size()) {
    // Flips every bit of that byte; addresses past the end are ignored.
    flash_[address] = static_cast<uint8_t>(~flash_[address]);
  }
}

wire::Bytes FlashInformation(const Memory& memory, uint8_t flashType, uint8_t flashParam,
                             size_t maxEntries) {
  // The block starts with the two bytes of flash type and parameter, then one header per chunk.
  wire::Bytes block{flashType, flashParam};
  const std::vector<ChunkPlace> chunks = memory.Chunks();
  const size_t count = std::min(chunks.size(), maxEntries);
  for (size_t i = 0; i < count; ++i) {
    const auto header = memory.Flash().begin() + chunks[i].offset;
    block.insert(block.end(), header, header + kHeaderSize);
  }
  return block;
}

}  // namespace sim
