#pragma once

#include <cstdint>

#include "protocol/command.h"
#include "protocol/target_info.h"

// Finds the bootloader: up to 100 tries of "comtest 10\r" and the 10-byte test pattern.
// progress (may be null) gets the try number before each try. Returns 0, 6 or 7.
int32_t ComTest(ProgressCallback progress, CancelCheck cancel);

// Sends "version -r\r" and reads the flash information into info. Returns 0, 5, 8 or 23.
int32_t ReadTargetInfo(TargetInfo& info);
