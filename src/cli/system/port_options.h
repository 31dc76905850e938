#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "image/settings.h"
#include "workflow/job_line.h"

namespace cli {

// --baud auto: the run finds the rate and parity the box answers on (auto rate). It reaches
// the options as this rate, which no line has.
inline constexpr std::string_view kAutoRateName = "auto";
inline constexpr uint32_t kAutoRate = 0;

// The parity names the command line takes, as serial parity codes.
std::optional<uint32_t> ParityCode(const std::string& name);

// The port a run opens: COMn (any case, 1 to 255) is the device setting.txt maps it to; a
// device path is opened as it stands. Nothing when the port is neither. A baudRate of
// kAutoRate asks for auto rate.
std::optional<platform::PortChoice> ChoosePort(const std::string& port, uint32_t baudRate,
                                               uint32_t parity,
                                               const UpgradeSettingsRecord& settings);

}  // namespace cli
