// ports: the serial ports present and named, as a table or JSON lines.
#include <iostream>

#include "cli/commands/boxes.h"
#include "cli/output/json.h"
#include "cli/output/ports_report.h"
#include "platform/serial_devices.h"

namespace cli {
namespace {

class PortsCommand final : public Command {
 public:
  const char* Name() const override { return "ports"; }
  const char* Description() const override {
    return "list the serial ports: adapters found and setting.txt's [COMn] lines";
  }
  void AddOptions(CommandOptions& /*options*/) override {}
  // Without a valid setting.txt the table still shows the adapters found; a file that is there
  // but not valid is reported.
  ExitStatus Run(const ProgramOptions& program) override {
    if (program.wait || program.count != 0 || !program.reportFile.empty()) {
      Refuse("ports lists the ports once: --wait, --count and --report do not go with it");
      return kRefused;
    }
    UpgradeSettingsRecord settings;
    const SettingsSearch search = FindProgramSettings(program, settings);
    if (!search.loaded) {
      if (search.found) {
        std::cerr << SettingsFailureText(search) << '\n';
      }
      settings = {};
    }
    const std::vector<platform::NumberedPort> ports = platform::PresentPorts(settings.text);
    if (!program.json) {
      std::cout << PortsTable(ports);
      return kSucceeded;
    }
    for (const platform::NumberedPort& port : ports) {
      PrintJsonLine(PortJson(port));
    }
    return kSucceeded;
  }
};

}  // namespace

std::unique_ptr<Command> MakePortsCommand() {
  return std::make_unique<PortsCommand>();
}

}  // namespace cli
