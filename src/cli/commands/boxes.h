#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/bench/terminal_bench.h"
#include "cli/commands/command.h"
#include "cli/commands/runs.h"
#include "image/settings.h"
#include "platform/port_choice.h"

// What the commands that run a job on boxes share: setting.txt, the ports, the file names that
// tell the boxes apart, and the bench that runs them.
namespace cli {

// The settings of setting.txt as the program's options name it, or of the first of the usual
// places.
SettingsSearch FindProgramSettings(const ProgramOptions& program, UpgradeSettingsRecord& settings);

// The ports the program's options name, COM1 when they name none; nothing, after saying why,
// when one is not a port or two open the same device.
std::optional<std::vector<platform::PortChoice>> ChoosePorts(const ProgramOptions& program,
                                                             const UpgradeSettingsRecord& settings);

// The boxes a command's job runs on.
struct Boxes {
  UpgradeSettingsRecord settings;
  std::vector<platform::PortChoice> ports;
  bool Several() const { return ports.size() > 1; }
};

// setting.txt and the ports; nothing, after saying why, when the run can not start.
std::optional<Boxes> ChooseBoxes(const ProgramOptions& program);

// Whether a file name pattern tells the boxes of the run apart; says why not when it does not.
bool PatternFits(const std::string& option, const std::string& pattern, const Boxes& boxes,
                 const ProgramOptions& program);

// Runs the job on every box as the program's options ask: all ports at once, box after box with
// --wait, JSON lines, a report. command names the job in results.
ExitStatus RunOnBoxes(const Boxes& boxes, const ProgramOptions& program, const std::string& command,
                      const PortJob& job);

// --verify and --backup, which the writes take.
struct WriteSafeguards {
  bool verify = false;
  std::string backup;

  void AddTo(CommandOptions& options);
  // Refuses a backup file name that does not tell the boxes apart.
  bool Fit(const Boxes& boxes, const ProgramOptions& program) const;
  // What a write on the session's box does besides writing.
  WriteOptions For(const Session& session, unsigned box) const;
};

}  // namespace cli
