#pragma once

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "cli/commands/command.h"

namespace CLI {
class App;
}  // namespace CLI

namespace cli {

// The program's command line: the options every command takes and a part of its own for each
// command of the table.
class CommandLine {
 public:
  CommandLine();
  ~CommandLine();
  CommandLine(const CommandLine&) = delete;
  CommandLine& operator=(const CommandLine&) = delete;

  // Reads the arguments (the program's name first, "--job FILE" already expanded): the command
  // they give, or the exit status when the program ends here: 0 after --help or --version,
  // kRefused after a bad command line, told in one line on standard error.
  std::variant<Command*, int> Parse(std::vector<std::string> arguments);
  const ProgramOptions& Options() const { return options_; }
  const std::vector<std::unique_ptr<Command>>& Commands() const { return commands_; }
  const CLI::App& App() const { return *app_; }

 private:
  ProgramOptions options_;
  std::unique_ptr<CLI::App> app_;
  std::vector<std::unique_ptr<Command>> commands_;
};

// The whole program on its arguments as the system gave them (in UTF-8); its exit status.
int RunProgram(std::vector<std::string> arguments);

}  // namespace cli
