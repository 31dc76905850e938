#pragma once

#include <cstdint>

#include "protocol/command.h"
#include "protocol/link.h"
#include "protocol/target_info.h"

// Finds the bootloader: up to 100 tries of "comtest 10\r" and the 10-byte test pattern.
// progress (may be empty) gets the try number before each try. Returns RC_SUCCESS,
// RC_USER_CANCELED or RC_TARGET_NOT_CONNECTED.
int32_t ComTest(Link& link, const ProgressCallback& progress, const CancelCheck& cancel);

// One try of the echo test above on the open port: true when the bootloader echoed it all.
// Records nothing, so that a bench may keep asking while no box is there.
bool AnswersEchoTest(Link& link);

// The first bytes of the probe's command that a quick try sends; see AnswersQuickly.
inline constexpr int32_t kQuickProbeBytes = 3;
// A quick try on the open port, for finding the rate and parity a box answers on: the first
// kQuickProbeBytes bytes of the probe's command ("com"), each of which must come back exactly
// within budget polls. After an answer a carriage return follows (and its echo is waited for),
// so that the box drops the partial line; after a wrong echo, what else comes within budget
// polls is dropped. "c" and "o" have an even number of one bits and "m" an odd number, so a box
// at another parity (mark and none aside, which look alike) sends at least one of them with a
// parity or framing error at the host. A byte may still come through as it was sent (Windows
// hands such bytes over unchanged, Linux too at no parity), so an echo during which the driver
// reported such an error (SerialDriver::InputErrors) is no answer either; the jobs themselves
// leave errored bytes to their echo and CRC checks. No pause before it and nothing recorded.
bool AnswersQuickly(Link& link, int32_t budget);

// Sends "version -r\r" and reads the flash information into info; a version the box announces
// becomes the link's. Returns RC_SUCCESS, RC_SEND_COMMAND_ERROR, RC_READ_TIMEOUT or
// RC_READ_DATA_ERROR.
int32_t ReadTargetInfo(Link& link, TargetInfo& info);
