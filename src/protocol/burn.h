#pragma once

#include <cstdint>

#include "protocol/command.h"

// "burn\r", the go-ahead 'O', then the target's 'B' reports until 'F' (RC_SUCCESS) or 'E'
// (RC_BURN_ERROR).
// total (bytes being burnt) only scales the progress percentage.
int32_t Burn(Link& link, int32_t total, const ProgressCallback& progress);
