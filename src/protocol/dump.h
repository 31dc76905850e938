#pragma once

#include <cstdint>
#include <span>

#include "protocol/command.h"

// Reads flash contents into buffer: "dump\r" in the plain form (protocolVersion below 32),
// "dump %u %u\r" with address and count in the packet form. length receives the total the
// target announces, before any data. A total or a package that would not fit in buffer is
// refused with RC_DUMP_LENGTH_ERROR; nothing is ever written outside buffer.
int32_t Dump(std::span<uint8_t> buffer, int32_t& length, ProgressCallback progress,
             CancelCheck cancel, uint32_t address, uint32_t count);
int32_t DumpPlain(std::span<uint8_t> buffer, int32_t& length, ProgressCallback progress,
                  CancelCheck cancel);
int32_t DumpPackets(std::span<uint8_t> buffer, int32_t& length, ProgressCallback progress,
                    CancelCheck cancel, uint32_t address, uint32_t count);
