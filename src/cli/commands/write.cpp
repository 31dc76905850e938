// write: a whole image file, burnt.
#include "cli/commands/boxes.h"

namespace cli {
namespace {

class WriteCommand final : public Command {
 public:
  const char* Name() const override { return "write"; }
  const char* Description() const override { return "write a whole image file and burn it"; }
  void AddOptions(CommandOptions& options) override {
    options.Required("IMAGE", image_, "the image file (.abs or .bin)");
    options.Flag("--include-boot", includeBoot_,
                 "also write the bootloader part (only when setting.txt offers it)");
    options.Flag("--changed-only", changedOnly_,
                 "send only the chunks that differ from what the box holds");
    safeguards_.AddTo(options);
  }
  ExitStatus Run(const ProgramOptions& program) override {
    const std::optional<Boxes> boxes = ChooseBoxes(program);
    // Refuses with kRefused before any box is touched, when no boxes were chosen or the safeguards
    // do not fit the chosen boxes and program options.
    if (!boxes || !safeguards_.Fit(*boxes, program)) {
      return kRefused;
    }
    return RunOnBoxes(*boxes, program, Name(), [this](const Session& session, unsigned box) {
      // Each box gets write options from the safeguards for its own session and index, and
      // changedOnly_ is then laid over them; image_ and includeBoot_ are the same for every box.
      WriteOptions options = safeguards_.For(session, box);
      options.changedOnly = changedOnly_;
      return RunWrite(session, image_, includeBoot_, options);
    });
  }

 private:
  // Bound to the required IMAGE argument in AddOptions.
  std::string image_;
  bool includeBoot_ = false;
  bool changedOnly_ = false;
  WriteSafeguards safeguards_;
};

}  // namespace

std::unique_ptr<Command> MakeWriteCommand() {
  return std::make_unique<WriteCommand>();
}

}  // namespace cli
