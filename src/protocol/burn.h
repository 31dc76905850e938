#pragma once

#include <cstdint>

#include "protocol/command.h"

// "burn\r", the go-ahead 'O', then the target's 'B' reports until 'F' (0) or 'E' (13).
// total (bytes being burnt) only scales the progress percentage.
int32_t Burn(int32_t total, ProgressCallback progress);
