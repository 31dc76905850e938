#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "errors/result_codes.h"
#include "protocol/link.h"

// A long operation reports its progress through this (a percentage, or the probe's try number).
using ProgressCallback = std::function<void(int32_t value)>;
// A long operation asks this at each decision point; exactly 1 stops it. Jobs pass the link's
// cancel flag.
using CancelCheck = std::function<int32_t()>;

// Poll budget for each echoed byte of a command line.
inline constexpr int32_t kEchoBudget = 100;
// Pause before every command line but "reboot\r".
inline constexpr uint32_t kCommandPauseMs = 100;

// Sends text byte by byte; each byte must come back as its echo within budget polls.
// Returns RC_SUCCESS, RC_SEND_DATA_ERROR (a byte was not written), RC_READ_DATA_ERROR (no
// echo) or RC_ECHO_MISMATCH (a different byte came back). Stops at the first failure and
// records nothing: the caller records its own failure.
int32_t SendCommand(Link& link, const uint8_t* text, int32_t length, int32_t budget);
int32_t SendCommand(Link& link, std::string_view text, int32_t budget);

// The usual way of sending a command line: pause 100 ms, empty the receive queue, send with
// the echo budget of 100.
int32_t SendCommandLine(Link& link, std::string_view line);
