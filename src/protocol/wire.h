#pragma once

// Helpers shared by the bootloader commands: numbers on the line, answer bytes, and the
// record-and-return pattern of every failing step. Not for use outside protocol/.

#include <array>
#include <cstdint>
#include <string_view>

#include "protocol/big_endian.h"
#include "protocol/command.h"
#include "protocol/link.h"

// Answer bytes that more than one command uses.
inline constexpr uint8_t kAnswerOk = 'O';
inline constexpr uint8_t kAnswerError = 'E';
inline constexpr uint8_t kHeadFlag = 'H';

// Records a failure on the link and hands its code back, so that a failing step reads
// `return Fail(...)`.
int32_t Fail(Link& link, int32_t operation, int32_t step, int32_t code, const char* remark = "");
// True when the user asked to stop: cancel returned exactly 1.
bool CancelRequested(const CancelCheck& cancel);
// The same, with (operation, "User operate", 6) recorded.
bool UserCanceled(Link& link, int32_t operation, const CancelCheck& cancel);
// Calls progress when there is one.
void Report(const ProgressCallback& progress, int32_t percent);
// done x 100 / total, truncated; wide enough that no block size can overflow it.
int32_t Percent(int64_t done, int64_t total);

// Sends a command line the usual way (pause, flush, echo budget 100). A failure, whatever
// SendCommand said, is recorded as (operation, "Send command", 5).
int32_t SendCommandLineFor(Link& link, int32_t operation, std::string_view line);
// One answer byte that must be 'O': a missing one is (operation, "Read result", 8), another
// byte (operation, "Check result", 10).
int32_t ReceiveGoAhead(Link& link, int32_t operation, int32_t budget);

bool ReceiveByte(Link& link, uint8_t& byte, int32_t budget);
bool ReceiveBytes(Link& link, uint8_t* bytes, int32_t count, int32_t budget);
// Four bytes in one read, most significant first.
bool ReceiveU32BE(Link& link, uint32_t& value, int32_t budget);
