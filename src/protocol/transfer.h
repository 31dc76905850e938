#pragma once

#include <cstdint>

#include "protocol/command.h"
#include "protocol/link.h"

inline constexpr int32_t kPackageSize = 1024;

// "transfer %d\r", then the block in the plain form (protocol version below kPacketVersion) or
// the headed form. progress gets the percentage accepted after each accepted package.
int32_t Transfer(Link& link, const uint8_t* data, int32_t length, const ProgressCallback& progress,
                 const CancelCheck& cancel);
int32_t TransferPlain(Link& link, const uint8_t* data, int32_t length,
                      const ProgressCallback& progress, const CancelCheck& cancel);
int32_t TransferHeaded(Link& link, const uint8_t* data, int32_t length,
                       const ProgressCallback& progress, const CancelCheck& cancel);
// "transferraw %d\r", the target's go-ahead 'O', then the block in the plain form.
int32_t TransferRaw(Link& link, const uint8_t* data, int32_t length,
                    const ProgressCallback& progress, const CancelCheck& cancel);
