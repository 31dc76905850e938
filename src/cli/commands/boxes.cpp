#include "cli/commands/boxes.h"

#include <iostream>
#include <set>

#include "cli/bench/bench_text.h"
#include "cli/output/console.h"
#include "cli/output/terminal_text.h"
#include "cli/system/port_options.h"
#include "cli/system/system_console.h"
#include "platform/serial_devices.h"

namespace cli {
namespace {

// setting.txt decides for the target's family, as it does for the wizard: the one named, or
// the first of the usual places.
std::vector<std::string> SettingsPlacesFor(const std::string& named) {
  return named.empty() ? SettingsPlaces() : std::vector{named};
}

// The ports the options name, in their order; COM1 when they name none.
std::vector<std::string> PortNames(const ProgramOptions& program) {
  std::vector<std::string> names = program.ports;
  for (const std::string& name : SplitPortList(program.portList)) {
    names.push_back(name);
  }
  if (names.empty()) {
    names.push_back("COM1");
  }
  return names;
}

// Whether the user agrees to have the safe defaults made at place: asked only where a person
// can answer, never in a script or with JSON output, which get the way to agree instead.
bool AgreesToDefaultSettings(const std::string& place, const ProgramOptions& program) {
  if (program.yes) {
    return true;
  }
  if (program.json || !StandardInputIsTerminal() || !StandardErrorIsTerminal()) {
    std::cerr << kProgramName << " --yes creates " << place << " with safe defaults\n";
    return false;
  }
  return AskYesNo(DefaultSettingsOffer(place) + "?");
}

// setting.txt for the run; when there is none at all, the safe defaults, made where the user's
// own file would be once the user agrees. False, after saying why, when the run can not go on.
bool ReadProgramSettings(const ProgramOptions& program, UpgradeSettingsRecord& settings) {
  const SettingsSearch search = FindProgramSettings(program, settings);
  if (search.loaded) {
    return true;
  }
  std::cerr << SettingsFailureText(search, InstalledSampleSettings()) << '\n';
  const std::optional<std::string> place = DefaultSettingsPlace(search);
  if (!place || !AgreesToDefaultSettings(*place, program)) {
    return false;
  }
  if (!CreateDefaultSettings(*place) || !FindSettings({*place}, settings).loaded) {
    Refuse("can not write " + *place);
    return false;
  }
  std::cerr << "Made " << *place << " with safe defaults\n";
  return true;
}

}  // namespace

void Refuse(const std::string& why) {
  std::cerr << kProgramName << ": " << Escaped(why) << '\n';
}

SettingsSearch FindProgramSettings(const ProgramOptions& program, UpgradeSettingsRecord& settings) {
  return FindSettings(SettingsPlacesFor(program.settingsFile), settings);
}

std::optional<std::vector<platform::PortChoice>> ChoosePorts(
    const ProgramOptions& program, const UpgradeSettingsRecord& settings) {
  std::vector<platform::PortChoice> ports;
  const std::vector<platform::SerialDevice> present = platform::ListSerialDevices();
  std::set<std::string> devices;
  for (const std::string& name : PortNames(program)) {
    const std::optional<platform::PortChoice> port =
        ChoosePort(name, program.baudRate, *ParityCode(program.parity), settings);
    if (!port) {
      Refuse("--port takes COM1..COM255 or a device path, not '" + name + "'");
      return std::nullopt;
    }
    if (!devices.insert(platform::AdapterIdentityAmong(port->device, present)).second) {
      Refuse("the port " + name + " is given twice");
      return std::nullopt;
    }
    ports.push_back(*port);
  }
  return ports;
}

std::optional<Boxes> ChooseBoxes(const ProgramOptions& program) {
  if (program.count != 0 && !program.wait) {
    Refuse("--count counts the boxes of --wait; give --wait too");
    return std::nullopt;
  }
  Boxes boxes;
  if (!ReadProgramSettings(program, boxes.settings)) {
    return std::nullopt;
  }
  std::optional<std::vector<platform::PortChoice>> ports = ChoosePorts(program, boxes.settings);
  if (!ports) {
    return std::nullopt;
  }
  boxes.ports = std::move(*ports);
  return boxes;
}

bool PatternFits(const std::string& option, const std::string& pattern, const Boxes& boxes,
                 const ProgramOptions& program) {
  if (boxes.Several() && pattern.find("{port}") == std::string::npos) {
    Refuse(option + " needs {port} in its file name when there are several ports");
    return false;
  }
  if (program.wait && pattern.find("{n}") == std::string::npos) {
    Refuse(option + " needs {n} in its file name with --wait");
    return false;
  }
  return true;
}

ExitStatus RunOnBoxes(const Boxes& boxes, const ProgramOptions& program, const std::string& command,
                      const PortJob& job) {
  BenchOptions options{program.wait, std::nullopt, std::nullopt, {}};
  if (program.count != 0) {
    options.count = program.count;
  }
  if (!program.reportFile.empty()) {
    options.reportPath = program.reportFile;
  }
  return RunBenchOnTerminal(boxes.ports, boxes.settings, command, job, options, program.json);
}

void WriteSafeguards::AddTo(CommandOptions& options) {
  options.Flag("--verify", verify, "after the burn, read back what was written and compare it");
  options.Option("--backup", backup,
                 "first dump the whole flash into this file; nothing is written if that fails");
}

bool WriteSafeguards::Fit(const Boxes& boxes, const ProgramOptions& program) const {
  return backup.empty() || PatternFits("--backup", backup, boxes, program);
}

WriteOptions WriteSafeguards::For(const Session& session, unsigned box) const {
  WriteOptions options{verify, std::nullopt, false};
  if (!backup.empty()) {
    options.backupPath = ExpandFilePattern(backup, session.fileName, box);
  }
  return options;
}

}  // namespace cli
