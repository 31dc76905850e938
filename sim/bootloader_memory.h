#pragma once

// The simulated box's flash, its staging memory and the write cursor between them (see the
// model described in bootloader.h), and the chunk table read from the flash.

#include <cstdint>
#include <span>
#include <vector>

#include "sim/bootloader_wire.h"

namespace sim {

// Where a chunk lies in the flash, as its header says.
struct ChunkPlace {
  uint32_t offset;
  uint32_t id;
  uint32_t extent;  // nextOffset, or length + 16 for the last chunk
};

class Memory {
 public:
  Memory(std::vector<uint8_t> flash, uint32_t size);

  const wire::Bytes& Flash() const { return flash_; }
  const wire::Bytes& Staging() const { return staging_; }
  uint32_t Cursor() const { return cursor_; }
  uint32_t Size() const { return static_cast<uint32_t>(flash_.size()); }
  // 0xFF past the end, as erased flash reads.
  uint8_t FlashByte(uint64_t address) const;

  // Staging becomes a copy of the flash; the cursor and the transferred count start at 0.
  void StartSession();
  bool SetCursor(uint32_t address);
  bool Move(uint32_t chunkId, uint32_t size);
  // Writes data into staging at address; false (nothing written) when it would pass the end.
  bool Store(uint64_t address, std::span<const uint8_t> data);
  // A transfer accepted count more bytes and its block now ends at cursor.
  void Accept(uint32_t cursor, uint32_t count);
  // A "transfer" block of length bytes from blockStart is complete. The host sends the chunk
  // 0x04FB0100 as its length + 16 bytes rather than its extent; such a block still ends at
  // its chunk's end: the rest of the extent is erased and the cursor moves on to the next
  // chunk.
  void EndChunkBlock(uint32_t blockStart, uint32_t length);
  uint32_t TransferredUnits() const;
  // What a burn writes: the span of staging this session's downloads wrote, from the lowest
  // address a transfer or move wrote to the end of the highest, in address order.
  uint32_t BurnSize() const { return writtenEnd_ - writtenStart_; }
  void Burn();
  // Only the first count bytes of the burn reach the flash, as when the power fails then.
  void BurnFirst(uint32_t count);
  // The flash byte at address turns into its complement, as a burn that failed there leaves it.
  void SpoilByte(uint32_t address);

  // The chunks found by walking the headers from offset 0 (see bootloader.h).
  std::vector<ChunkPlace> Chunks() const;

 private:
  void MarkWritten(uint64_t start, uint64_t end);

  wire::Bytes flash_;
  wire::Bytes staging_;
  uint32_t cursor_ = 0;
  uint64_t transferred_ = 0;
  uint32_t writtenStart_ = 0;  // the burn's span; empty when both are equal
  uint32_t writtenEnd_ = 0;
};

// The answer block of "version -r": flash type, parameter, then the first 128 bytes of the
// header of each chunk (at most maxEntries).
wire::Bytes FlashInformation(const Memory& memory, uint8_t flashType, uint8_t flashParam,
                             size_t maxEntries);

}  // namespace sim
