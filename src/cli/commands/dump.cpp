// dump: the box's flash into a file.
#include "cli/bench/bench_text.h"
#include "cli/commands/boxes.h"

namespace cli {
namespace {

class DumpCommand final : public Command {
 public:
  const char* Name() const override { return "dump"; }
  const char* Description() const override { return "read the target's flash into a file"; }
  void AddOptions(CommandOptions& options) override {
    // FILE is positional and required; the one pattern is expanded for every box the run works on.
    options.Required("FILE", file_,
                     "the file to write; {port} stands for the port's name, {n} for the box's "
                     "number");
  }
  ExitStatus Run(const ProgramOptions& program) override {
    const std::optional<Boxes> boxes = ChooseBoxes(program);
    // The pattern is judged against the chosen boxes before any box is touched, and a refusal ends
    // the command with kRefused.
    if (!boxes || !PatternFits(Name(), file_, *boxes, program)) {
      return kRefused;
    }
    return RunOnBoxes(*boxes, program, Name(), [this](const Session& session, unsigned box) {
      // session.fileName is the port's name as used in file names, unique among the run's ports,
      // and box fills {n}.
      return RunDump(session, ExpandFilePattern(file_, session.fileName, box));
    });
  }

 private:
  std::string file_;
};

}  // namespace

std::unique_ptr<Command> MakeDumpCommand() {
  return std::make_unique<DumpCommand>();
}

}  // namespace cli
