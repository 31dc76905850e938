#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

#include "errors/error_record.h"
#include "image/settings.h"
#include "platform/port_choice.h"
#include "protocol/link.h"

// What a front end needs to run jobs on a line to a set-top box.

// A line on this system's serial driver, in the protocol version setting.txt chooses, with its
// failures logged to the file errorLogName beside setting.txt. The front end keeps it for all
// jobs on that line.
std::shared_ptr<Link> MakeJobLine(const UpgradeSettingsRecord& settings,
                                  const std::string& errorLogName = kErrorLogName);

// Puts a line in the protocol version setting.txt chooses, which its jobs start in until a box
// announces its own.
void ApplyTransferFormat(Link& line, const UpgradeSettingsRecord& settings);

// COMn (n from 1) as a job opens it: the device setting.txt maps it to, with the line settings.
platform::PortChoice ComPortChoice(const UpgradeSettingsRecord& settings, int32_t comNumber,
                                   const platform::LineSettings& line);

// Why the line's port did not open the last time, as the operating system put it.
platform::OpenFailure PortOpenFailure(Link& link);

// Where a port that did not open is and why, with what usually helps:
// "COM3 → /dev/ttyUSB0: Permission denied — add your user to ...".
std::string OpenFailureExplanation(const std::string& portName,
                                   const platform::OpenFailure& failure);

// Forgets the failures recorded on the line so far, so that JobFailure speaks of the next job.
void StartJobRecord(Link& link);
// The failure that ended the line's job since StartJobRecord, as the message box names its
// fields; nothing when none was recorded.
std::optional<ErrorFields> JobFailure(Link& link);

// The bytes that crossed the line so far, each way.
struct LineTraffic {
  uint64_t sent = 0;
  uint64_t received = 0;
};
LineTraffic Traffic(Link& link);

// Whether a bootloader answers on the port now: opens it, tries the connect's echo test once and
// closes it again, recording nothing (with auto rate: whether a search finds it; a stop ends the
// search before its next try and counts as no answer). Takes the line's turn for that while.
bool BoxAnswers(Link& link, const platform::PortChoice& port, const std::stop_token& stop);
