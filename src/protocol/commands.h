#pragma once

#include <cstdint>

// "address %u\r", answered 'O'. Returns 0, 5, 8 or 10.
int32_t SetAddress(uint32_t address);
// "move %u %u\r" (chunk id, offset), answered 'O'. Returns 0, 5, 8 or 10.
int32_t MoveChunk(uint32_t chunkId, uint32_t offset);
// "reboot\r" without the pause; nothing is read after the echo. Returns 0 or 5.
int32_t Reboot();
