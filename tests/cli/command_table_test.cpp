// The command line as a table of commands: each one is reached by its name, and the options of
// one are refused after any other.
#include "cli/commands/program.h"

#include "cli11.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

namespace {

// The command's name and a value for each argument it requires.
std::vector<std::string> LeastCall(const CLI::App& command) {
  std::vector<std::string> call{command.get_name()};
  for (const CLI::Option* option : command.get_options()) {
    if (option->get_positional() && option->get_required()) {
      call.push_back("x");
    }
  }
  return call;
}

// The names of the command's own options ("--verify"), its help left out.
std::vector<std::string> OwnOptions(const CLI::App& command) {
  std::vector<std::string> names;
  for (const CLI::Option* option : command.get_options()) {
    if (!option->get_positional() && option != command.get_help_ptr()) {
      names.push_back(option->get_name());
    }
  }
  return names;
}

// The name of the command the arguments give, or the exit status they end the program with.
std::variant<std::string, int> Parse(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), "stbflash-cli");
  cli::CommandLine commandLine;
  const std::variant<cli::Command*, int> parsed = commandLine.Parse(arguments);
  if (const int* status = std::get_if<int>(&parsed)) {
    return *status;
  }
  return std::get<cli::Command*>(parsed)->Name();
}

TEST(CommandTable, HoldsEveryCommand) {
  std::vector<std::string> names;
  for (const auto& command : cli::AllCommands()) {
    names.emplace_back(command->Name());
  }
  EXPECT_EQ(names, (std::vector<std::string>{"info", "write", "write-chunks", "restore", "dump",
                                             "image-info", "ports", "doctor"}));
}

TEST(CommandTable, EachCommandIsReachedByItsName) {
  const cli::CommandLine table;
  for (const auto& command : table.Commands()) {
    SCOPED_TRACE(command->Name());
    EXPECT_EQ(Parse(LeastCall(*table.App().get_subcommand(command->Name()))),
              (std::variant<std::string, int>(command->Name())));
  }
}

TEST(CommandTable, ACommandsOwnOptionsAreRefusedAfterAnyOther) {
  const cli::CommandLine table;
  size_t tried = 0;
  for (const auto& owner : table.Commands()) {
    for (const std::string& option : OwnOptions(*table.App().get_subcommand(owner->Name()))) {
      for (const auto& other : table.Commands()) {
        const CLI::App& command = *table.App().get_subcommand(other->Name());
        if (other == owner || std::ranges::count(OwnOptions(command), option) != 0) {
          continue;
        }
        SCOPED_TRACE(std::string(other->Name()) + " " + option);
        std::vector<std::string> call = LeastCall(command);
        call.push_back(option);
        call.emplace_back("x");  // a value, for the options that take one
        EXPECT_EQ(Parse(call), (std::variant<std::string, int>(cli::kRefused)));
        ++tried;
      }
    }
  }
  EXPECT_GT(tried, 20u) << "the writes' options and more were tried";
}

}  // namespace
