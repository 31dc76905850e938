// doctor: what stands between the user and the port, each finding with its fix.
#include "cli/doctor/doctor.h"
#include "cli/commands/boxes.h"

namespace cli {
namespace {

class DoctorCommand final : public Command {
 public:
  const char* Name() const override { return "doctor"; }
  const char* Description() const override {
    return "check what stands in the way of the port (--port, default COM1) and how to fix it";
  }
  void AddOptions(CommandOptions& /*options*/) override {}
  // The ports are checked even without setting.txt (COMn is then the system's own name); what is
  // wrong with it is one of the findings.
  ExitStatus Run(const ProgramOptions& program) override {
    if (program.json || program.wait || program.count != 0 || !program.reportFile.empty()) {
      Refuse(
          "doctor tells people what it finds: --json, --wait, --count and --report do not go "
          "with it");
      return kRefused;
    }
    UpgradeSettingsRecord settings;
    const SettingsSearch search = FindProgramSettings(program, settings);
    if (!search.loaded) {
      settings = {};
    }
    const std::optional<std::vector<platform::PortChoice>> ports = ChoosePorts(program, settings);
    if (!ports) {
      return kRefused;
    }
    return RunDoctor(*ports, SettingsFindings(search, settings.path));
  }
};

}  // namespace

std::unique_ptr<Command> MakeDoctorCommand() {
  return std::make_unique<DoctorCommand>();
}

}  // namespace cli
