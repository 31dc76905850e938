// write-chunks: single chunks from files of their own, burnt.
#include "cli/commands/boxes.h"

namespace cli {
namespace {

class WriteChunksCommand final : public Command {
 public:
  const char* Name() const override { return "write-chunks"; }
  const char* Description() const override {
    return "write single chunks from files of their own and burn";
  }
  void AddOptions(CommandOptions& options) override {
    options.RequiredList("CHUNK", chunkFiles_,
                         "NAME_OR_ID=FILE: a chunk by its name or hexadecimal id, and its file");
    safeguards_.AddTo(options);
  }
  ExitStatus Run(const ProgramOptions& program) override {
    const std::optional<Boxes> boxes = ChooseBoxes(program);
    // Refuses with kRefused before any box is touched, when no boxes were chosen or the safeguards
    // do not fit them.
    if (!boxes || !safeguards_.Fit(*boxes, program)) {
      return kRefused;
    }
    return RunOnBoxes(*boxes, program, Name(), [this](const Session& session, unsigned box) {
      // The same chunk list goes to every box; only the safeguards' options differ by session and
      // box.
      return RunWriteChunks(session, chunkFiles_, safeguards_.For(session, box));
    });
  }

 private:
  // Each entry is one NAME_OR_ID=FILE text as given on the command line, handed to RunWriteChunks
  // as it stands.
  std::vector<std::string> chunkFiles_;
  WriteSafeguards safeguards_;
};

}  // namespace

std::unique_ptr<Command> MakeWriteChunksCommand() {
  return std::make_unique<WriteChunksCommand>();
}

}  // namespace cli
