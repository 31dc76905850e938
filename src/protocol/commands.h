#pragma once

#include <cstdint>

#include "protocol/link.h"

// "address %u\r", answered 'O'. Returns RC_SUCCESS, RC_SEND_COMMAND_ERROR,
// RC_READ_TIMEOUT or RC_TARGET_ERROR.
int32_t SetAddress(Link& link, uint32_t address);
// "move %u %u\r" (chunk id, offset), answered 'O'. Returns RC_SUCCESS, RC_SEND_COMMAND_ERROR,
// RC_READ_TIMEOUT or RC_TARGET_ERROR.
int32_t MoveChunk(Link& link, uint32_t chunkId, uint32_t offset);
// "reboot\r" without the pause; nothing is read after the echo. Returns RC_SUCCESS or
// RC_SEND_COMMAND_ERROR.
int32_t Reboot(Link& link);
