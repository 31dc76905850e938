/*
 * Builds the command table in the order --help lists the commands; CommandLine adds one subcommand
 * per entry in this order, and each call makes new command objects.
 */
#include "cli/commands/command.h"

namespace cli {

std::vector<std::unique_ptr<Command>> AllCommands() {
  std::vector<std::unique_ptr<Command>> commands;
  commands.push_back(MakeInfoCommand());
  commands.push_back(MakeWriteCommand());
  commands.push_back(MakeWriteChunksCommand());
  commands.push_back(MakeRestoreCommand());
  commands.push_back(MakeDumpCommand());
  commands.push_back(MakeImageInfoCommand());
  commands.push_back(MakePortsCommand());
  commands.push_back(MakeDoctorCommand());
  return commands;
}

}  // namespace cli
