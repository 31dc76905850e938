/*
 * Turns the program's arguments into one command to run. The program-wide options and each
 * command's own options are bound by reference to a CLI11 parser, so parsing writes straight into
 * ProgramOptions and into the command objects' fields. RunProgram expands a job file, builds a
 * CommandLine and parses. It then either ends with the status Parse gave or calls Run on the
 * chosen command. CommandLine owns both options_ and the command objects, so the bound fields
 * outlive the parse and are still there when Run reads them.
 */
#include "cli/commands/program.h"

#include "cli11.h"

#include <algorithm>
#include <optional>

#include "cli/output/console.h"
#include "cli/system/command_line.h"
#include "cli/system/job_file.h"
#include "version.h"

namespace cli {
namespace {

// The options of the whole program, which every command takes.
void AddProgramOptions(CLI::App& app, ProgramOptions& options) {
  // Each --port takes exactly one value and TakeAll keeps every occurrence, so "--port COM1 --port
  // COM3" fills ports with both names in order.
  app.add_option("--port", options.ports,
                 "COM1..COM255, or a device path such as /dev/ttyUSB0 (default COM1); give it "
                 "again for more ports")
      ->expected(1)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  app.add_option("--ports", options.portList, "several ports at once: COM1,COM3,/dev/ttyUSB2");
  // transform, unlike check, lets the validator hand back a changed string that is then converted
  // into the uint32_t, so text such as auto can get past it; capture_default_str shows 115200 in
  // --help.
  app.add_option("--baud", options.baudRate,
                 "bit rate: one of the wizard's (110, 300, 600, 1200, 2400, 4800, 9600, 14400, "
                 "19200, 38400, 56000, 57600, 115200), any other rate the adapter takes, or auto "
                 "to find the rate and parity the box answers on (--parity is then not used)")
      ->transform(BitRateValidator())
      ->capture_default_str();
  app.add_option("--parity", options.parity, "none, even, odd, mark or space")
      ->check(ParityValidator())
      ->capture_default_str();
  app.add_flag("--json", options.json,
               "print JSON lines on standard output (the README describes them); the text for "
               "people goes to standard error");
  app.add_flag("--wait", options.wait,
               "on every port, wait for a box, run the command on it, wait for it to be taken "
               "away, and again, until Ctrl-C or --count");
  app.add_option("--count", options.count, "with --wait: end after this many boxes in all")
      ->check(CountValidator());
  app.add_option("--report", options.reportFile, "append a CSV row for each box to this file");
  app.add_option("--settings", options.settingsFile,
                 "the setting.txt to read (default: the working folder's, then the user's own: "
                 "$XDG_CONFIG_HOME/stbflash/setting.txt, %APPDATA%\\stbflash\\setting.txt on "
                 "Windows); ErrorInfo.log is written beside it");
  app.add_flag("--yes", options.yes,
               "answer yes to every question: restore's confirmation, and making setting.txt "
               "with safe defaults when there is none");
  app.add_option("--job", options.jobFile,
                 "take the command and its options from this job file (the README describes it)");
}

// A command's options as CLI11 reads them, on the command's part of the command line.
class Cli11Options final : public CommandOptions {
 public:
  explicit Cli11Options(CLI::App& command) : command_(command) {}
  // Required names such as FILE or IMAGE carry no leading dash, which CLI11 takes as positional
  // arguments.
  void Required(const char* name, std::string& value, const char* help) override {
    command_.add_option(name, value, help)->required();
  }
  void RequiredList(const char* name, std::vector<std::string>& values, const char* help) override {
    command_.add_option(name, values, help)->required();
  }
  void Flag(const char* name, bool& value, const char* help) override {
    command_.add_flag(name, value, help);
  }
  void Option(const char* name, std::string& value, const char* help) override {
    command_.add_option(name, value, help);
  }

 private:
  CLI::App& command_;
};

}  // namespace

CommandLine::CommandLine()
    : app_(std::make_unique<CLI::App>(
          "Writes and reads the flash of set-top boxes through their bootloader.", kProgramName)),
      commands_(AllCommands()) {
  // fallthrough passes options the command does not know up to the program, so program-wide
  // options may follow the command name; require_subcommand(1) asks for exactly one command.
  app_->fallthrough();
  app_->require_subcommand(1);
  app_->set_version_flag("--version", VersionLine(kProgramName));
  AddProgramOptions(*app_, options_);
  for (const std::unique_ptr<Command>& command : commands_) {
    // Each command gets its own subcommand, and the bindings its AddOptions makes point into the
    // command objects that commands_ owns.
    Cli11Options options(*app_->add_subcommand(command->Name(), command->Description()));
    command->AddOptions(options);
  }
}

// Defined here because the header only forward-declares CLI::App, and unique_ptr needs the
// complete type to delete it.
CommandLine::~CommandLine() = default;

// The vector is taken by value so the char pointers handed to CLI11 point into strings that live
// until parsing ends; the first one is read as the program's name.
std::variant<Command*, int> CommandLine::Parse(std::vector<std::string> arguments) {
  std::vector<char*> pointers;
  for (std::string& argument : arguments) {
    pointers.push_back(argument.data());
  }
  try {
    app_->parse(static_cast<int>(pointers.size()), pointers.data());
  } catch (const CLI::ParseError& error) {
    // --help and --version end here too, with 0; a bad command line is refused like any other,
    // in one line that names the problem.
    if (error.get_exit_code() == 0) {
      return app_->exit(error);
    }
    Refuse(CommandLineProblem(error, *app_) + "; see " + kProgramName + " --help");
    return kRefused;
  }
  // The parser has made sure that exactly one command was given.
  const auto given = std::ranges::find_if(
      commands_, [this](const auto& command) { return app_->got_subcommand(command->Name()); });
  // given is not checked against the end: once parsing got here, require_subcommand(1) has already
  // ensured that one command name was seen.
  return given->get();
}

int RunProgram(std::vector<std::string> arguments) {
  std::string error;
  // The job file is expanded before parsing, so its command and options reach CLI11 as if typed;
  // on failure its reason is left in error.
  std::optional<std::vector<std::string>> expanded = ExpandJobFile(std::move(arguments), error);
  if (!expanded) {
    Refuse(error);
    return kRefused;
  }
  CommandLine commandLine;
  const std::variant<Command*, int> parsed = commandLine.Parse(std::move(*expanded));
  if (const int* status = std::get_if<int>(&parsed)) {
    return *status;
  }
  return std::get<Command*>(parsed)->Run(commandLine.Options());
}

}  // namespace cli
