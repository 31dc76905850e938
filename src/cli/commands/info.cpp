// info: connects and prints the box's chunk table.
#include "cli/commands/boxes.h"

namespace cli {
namespace {

class InfoCommand final : public Command {
 public:
  const char* Name() const override { return "info"; }
  const char* Description() const override { return "connect and print the target's chunk table"; }
  void AddOptions(CommandOptions& /*options*/) override {}
  ExitStatus Run(const ProgramOptions& program) override {
    // No boxes chosen ends the command with kRefused before any connection is tried.
    const std::optional<Boxes> boxes = ChooseBoxes(program);
    if (!boxes) {
      return kRefused;
    }
    // The lambda gets a session and the box's number; the number goes unused because info writes
    // no file.
    return RunOnBoxes(*boxes, program, Name(),
                      [](const Session& session, unsigned) { return RunInfo(session); });
  }
};

}  // namespace

std::unique_ptr<Command> MakeInfoCommand() {
  return std::make_unique<InfoCommand>();
}

}  // namespace cli
