#pragma once

#include <cstdint>
#include <span>

#include "protocol/command.h"
#include "protocol/link.h"

// Reads flash contents into buffer: "dump\r" in the plain form (protocol version below
// kPacketVersion), "dump %u %u\r" with address and count in the packet form. length receives
// the total the target announces, before any data. A total or a package that would not fit in
// buffer is refused with RC_DUMP_LENGTH_ERROR; nothing is ever written outside buffer.
int32_t Dump(Link& link, std::span<uint8_t> buffer, int32_t& length,
             const ProgressCallback& progress, const CancelCheck& cancel, uint32_t address,
             uint32_t count);
int32_t DumpPlain(Link& link, std::span<uint8_t> buffer, int32_t& length,
                  const ProgressCallback& progress, const CancelCheck& cancel);
int32_t DumpPackets(Link& link, std::span<uint8_t> buffer, int32_t& length,
                    const ProgressCallback& progress, const CancelCheck& cancel, uint32_t address,
                    uint32_t count);
