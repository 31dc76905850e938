#include "cli/commands/program.h"

#include <algorithm>
#include <optional>

#include "cli/output/console.h"
#include "cli/system/command_line.h"
#include "cli/system/job_file.h"
#include "version.h"

namespace cli {

CommandLine::CommandLine()
    : app_("Writes and reads the flash of set-top boxes through their bootloader.", kProgramName),
      commands_(AllCommands()) {
  app_.fallthrough();
  app_.require_subcommand(1);
  app_.set_version_flag("--version", VersionLine(kProgramName));
  AddProgramOptions(app_, options_);
  for (const std::unique_ptr<Command>& command : commands_) {
    command->AddOptions(*app_.add_subcommand(command->Name(), command->Description()));
  }
}

std::variant<Command*, int> CommandLine::Parse(std::vector<std::string> arguments) {
  std::vector<char*> pointers;
  for (std::string& argument : arguments) {
    pointers.push_back(argument.data());
  }
  try {
    app_.parse(static_cast<int>(pointers.size()), pointers.data());
  } catch (const CLI::ParseError& error) {
    // --help and --version end here too, with 0; a bad command line is refused like any other,
    // in one line that names the problem.
    if (error.get_exit_code() == 0) {
      return app_.exit(error);
    }
    Refuse(CommandLineProblem(error, app_) + "; see " + kProgramName + " --help");
    return kRefused;
  }
  // The parser has made sure that exactly one command was given.
  const auto given = std::ranges::find_if(
      commands_, [this](const auto& command) { return app_.got_subcommand(command->Name()); });
  return given->get();
}

int RunProgram(std::vector<std::string> arguments) {
  std::string error;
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
