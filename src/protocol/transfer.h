#pragma once

#include <cstdint>

#include "protocol/command.h"

inline constexpr int32_t kPackageSize = 1024;

// "transfer %d\r", then the block in the plain form (protocolVersion below 32) or the headed
// form. progress gets the percentage accepted after each accepted package.
int32_t Transfer(const uint8_t* data, int32_t length, ProgressCallback progress,
                 CancelCheck cancel);
int32_t TransferPlain(const uint8_t* data, int32_t length, ProgressCallback progress,
                      CancelCheck cancel);
int32_t TransferHeaded(const uint8_t* data, int32_t length, ProgressCallback progress,
                       CancelCheck cancel);
// "transferraw %d\r", the target's go-ahead 'O', then the block in the plain form.
int32_t TransferRaw(const uint8_t* data, int32_t length, ProgressCallback progress,
                    CancelCheck cancel);
