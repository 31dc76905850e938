// image-info: an image file's chunks and whether their CRCs hold; needs neither port nor
// setting.txt.
#include "cli/commands/command.h"
#include "cli/output/console.h"
#include "cli/output/image_report.h"
#include "cli/output/json.h"

namespace cli {
namespace {

class ImageInfoCommand final : public Command {
 public:
  const char* Name() const override { return "image-info"; }
  const char* Description() const override {
    return "list an image file's chunks and check their CRCs";
  }
  void AddOptions(CommandOptions& options) override {
    // IMAGE is positional and required; the file is read only when Run calls RunImageInfo.
    options.Required("IMAGE", image_, "the image file");
  }
  // Without --json the report goes to the console and RunImageInfo's status is returned as it is.
  // With --json the same run is framed by a start event and by a result line. That line holds the
  // status and the facts the console gathered.
  ExitStatus Run(const ProgramOptions& program) override {
    if (!program.json) {
      Console console;
      return RunImageInfo(image_, console);
    }
    Console console(true);
    PrintJsonLine(JsonEvent("start", nullptr).AddString("command", Name()));
    const ExitStatus status = RunImageInfo(image_, console);
    PrintJsonLine(JsonResult(nullptr, Name(), status, console.Facts()));
    return status;
  }

 private:
  std::string image_;
};

}  // namespace

std::unique_ptr<Command> MakeImageInfoCommand() {
  return std::make_unique<ImageInfoCommand>();
}

}  // namespace cli
