// restore: a whole flash file written back, bootloader included, after the user confirmed it.
#include "cli/commands/boxes.h"

namespace cli {
namespace {

class RestoreCommand final : public Command {
 public:
  const char* Name() const override { return "restore"; }
  const char* Description() const override {
    return "write a whole flash file back, bootloader included (write --include-boot)";
  }
  void AddOptions(CommandOptions& options) override {
    options.Required("FILE", file_, "the flash file, as dump or --backup wrote it");
  }
  ExitStatus Run(const ProgramOptions& program) override {
    const std::optional<Boxes> boxes = ChooseBoxes(program);
    if (!boxes) {
      return kRefused;
    }
    // The port names only feed the confirmation question, which lists every port the file will be
    // written to.
    std::vector<std::string> names;
    for (const platform::PortChoice& port : boxes->ports) {
      names.push_back(port.name);
    }
    // --yes skips the question; any answer other than y, Y or yes, or none at all, refuses before
    // any box is touched.
    if (!program.yes && !ConfirmRestore(file_, names)) {
      Refuse("restore not confirmed; the box is left as it is");
      return kRefused;
    }
    return RunOnBoxes(*boxes, program, Name(), [this](const Session& session, unsigned) {
      // A restore is RunWrite with includeBootloader set and default WriteOptions: no verify, no
      // backup, not changed-only. RunWrite still refuses when setting.txt's [Include_Boot] is 0.
      return RunWrite(session, file_, true, {});
    });
  }

 private:
  std::string file_;
};

}  // namespace

std::unique_ptr<Command> MakeRestoreCommand() {
  return std::make_unique<RestoreCommand>();
}

}  // namespace cli
