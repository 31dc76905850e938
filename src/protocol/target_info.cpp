/*
 * Defines a global protocolVersion variable that starts at 32.
 */
#include "protocol/target_info.h"

uint32_t protocolVersion = 32;
