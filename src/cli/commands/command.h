#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cli/exit_status.h"

namespace cli {

// The options of the whole program, which every command is given: one that would seem to be
// honoured but is not refuses it (ports does not wait), and one without a port (image-info)
// leaves the port's options alone.
struct ProgramOptions {
  std::vector<std::string> ports;
  std::string portList;
  uint32_t baudRate = 115200;
  std::string parity = "even";
  bool json = false;
  bool wait = false;
  unsigned count = 0;
  std::string reportFile;
  std::string jobFile;
  std::string settingsFile;
  bool yes = false;  // every question answered yes
};

// How a command declares its own options, whatever reads the command line.
class CommandOptions {
 public:
  virtual ~CommandOptions() = default;
  // A value given without a name (IMAGE, FILE) that the command can not go without.
  virtual void Required(const char* name, std::string& value, const char* help) = 0;
  // One or more such values.
  virtual void RequiredList(const char* name, std::vector<std::string>& values,
                            const char* help) = 0;
  // A flag ("--verify") or an option with a value ("--backup FILE").
  virtual void Flag(const char* name, bool& value, const char* help) = 0;
  virtual void Option(const char* name, std::string& value, const char* help) = 0;
};

// One command of the program: its name and what --help says of it, its own options, and what it
// does once the command line has been read.
class Command {
 public:
  virtual ~Command() = default;
  virtual const char* Name() const = 0;
  virtual const char* Description() const = 0;
  // Declares the command's own options and arguments.
  virtual void AddOptions(CommandOptions& options) = 0;
  virtual ExitStatus Run(const ProgramOptions& program) = 0;
};

// Every command, in the order --help lists them.
std::vector<std::unique_ptr<Command>> AllCommands();

// The commands, one file each.
std::unique_ptr<Command> MakeInfoCommand();
std::unique_ptr<Command> MakeWriteCommand();
std::unique_ptr<Command> MakeWriteChunksCommand();
std::unique_ptr<Command> MakeRestoreCommand();
std::unique_ptr<Command> MakeDumpCommand();
std::unique_ptr<Command> MakeImageInfoCommand();
std::unique_ptr<Command> MakePortsCommand();
std::unique_ptr<Command> MakeDoctorCommand();

// Tells the user why the program refuses to go on, in one line on standard error; why can
// quote the command line, which may carry any byte.
void Refuse(const std::string& why);

}  // namespace cli
