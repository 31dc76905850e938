#pragma once

#include <cstdint>

// A chunk that carries no CRC has this in place of one: the characters "NCRC".
inline constexpr uint32_t NCRC = 0x4E435243;
// The bootloader chunk: first in every image and in the target's flash.
inline constexpr uint32_t kBootChunkId = 0xE3000010;
// A chunk whose data length is its length + 16 and which is moved with the size 0.
inline constexpr uint32_t kZeroMoveChunkId = 0x04FB0100;

// One chunk of the target's flash: the first 64 bytes of its chunk header.
struct ChunkInfo {
  uint32_t id;
  uint32_t length;      // bytes covered by crc, counted from byte 16 of the header
  uint32_t nextOffset;  // from this chunk's start to the next one's; 0 for the last chunk
  uint32_t crc;         // or NCRC
  char name[16];        // NUL-terminated; 0xFF after the NUL as read from the target
  char version[16];
  char extra[16];
  int32_t selected;  // set by the download: 1 rewritten from a file, 0 kept
};

inline constexpr uint32_t kMaxChunks = 16;

struct TargetInfo {
  uint32_t flashSize;
  uint32_t flashParam;
  uint32_t chunkCount;
  uint32_t protocolVersion;  // in effect after the information was read
  ChunkInfo chunks[kMaxChunks];
};
