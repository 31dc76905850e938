#pragma once

#include <string>
#include <vector>

#include "cli/exit_status.h"
#include "image/settings.h"
#include "platform/port_choice.h"

// `stbflash-cli doctor`: what stands between the user and a port, each finding with its fix.
namespace cli {

enum class Mark { Ok, Note, Problem };

struct Finding {
  Mark mark = Mark::Ok;
  std::string text;  // what was found and, for a problem, what fixes it
};

// What this system can tell of a device before it is opened: on Linux from /proc, /sys and
// /dev; nothing on Windows, where only opening the port tells.
std::vector<Finding> SystemFindings(const std::string& device);

// What the settings search means for the other commands: setting.txt is read from path, or
// what is wrong with it and its fix.
std::vector<Finding> SettingsFindings(const SettingsSearch& search, const std::string& path);

// Prints the settings' findings, then checks each port, one line a finding on standard output:
// what the system tells of the device and, when nothing stood in its way, whether the port
// opens. kFailed when any finding is a problem.
ExitStatus RunDoctor(const std::vector<platform::PortChoice>& ports,
                     const std::vector<Finding>& settingsFindings);

}  // namespace cli
