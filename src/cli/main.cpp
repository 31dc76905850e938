// stbflash-cli: the wizard's jobs from a terminal. See --help.
#include <CLI/CLI.hpp>

#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "console.h"
#include "image/settings.h"
#include "image_report.h"
#include "port_options.h"
#include "runs.h"
#include "system_console.h"

namespace {

struct Options {
  std::string port = "COM1";
  uint32_t baudRate = 115200;
  std::string parity = "even";
  std::string image;
  bool includeBoot = false;
  std::vector<std::string> chunkFiles;
  std::string dumpFile;
  std::string imageToWalk;
  std::string restoreFile;
  bool confirmed = false;
  bool verify = false;
  std::string backupFile;
  bool changedOnly = false;
};

// The options that every write takes.
void AddWriteOptions(CLI::App& write, Options& options) {
  write.add_flag("--verify", options.verify,
                 "after the burn, read back what was written and compare it");
  write.add_option("--backup", options.backupFile,
                   "first dump the whole flash into this file; nothing is written if that fails");
}

// setting.txt decides for the target's family, as it does for the wizard.
bool ReadSettings(UpgradeSettingsRecord& settings) {
  if (!LoadSettings(settings)) {
    std::cerr << "Fail to Read setting.txt\n";
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  cli::PrepareConsole();
  Options options;
  CLI::App app{"Writes and reads the flash of a set-top box through its bootloader.",
               cli::kProgramName};
  app.fallthrough();
  app.require_subcommand(1);
  app.add_option("--port", options.port, "COM1..COM255, or a device path such as /dev/ttyUSB0")
      ->capture_default_str();
  app.add_option("--baud", options.baudRate, "bit rate")
      ->check(CLI::PositiveNumber)
      ->capture_default_str();
  app.add_option("--parity", options.parity, "none, even, odd, mark or space")
      ->check(CLI::IsMember({"none", "even", "odd", "mark", "space"}))
      ->capture_default_str();

  CLI::App* info = app.add_subcommand("info", "connect and print the target's chunk table");
  CLI::App* write = app.add_subcommand("write", "write a whole image file and burn it");
  write->add_option("IMAGE", options.image, "the image file (.abs or .bin)")->required();
  write->add_flag("--include-boot", options.includeBoot,
                  "also write the bootloader part (only when setting.txt offers it)");
  write->add_flag("--changed-only", options.changedOnly,
                  "send only the chunks that differ from what the box holds");
  AddWriteOptions(*write, options);
  CLI::App* writeChunks =
      app.add_subcommand("write-chunks", "write single chunks from files of their own and burn");
  writeChunks
      ->add_option("CHUNK", options.chunkFiles,
                   "NAME_OR_ID=FILE: a chunk by its name or hexadecimal id, and its file")
      ->required();
  AddWriteOptions(*writeChunks, options);
  CLI::App* restore = app.add_subcommand(
      "restore", "write a whole flash file back, bootloader included (write --include-boot)");
  restore->add_option("FILE", options.restoreFile, "the flash file, as dump or --backup wrote it")
      ->required();
  restore->add_flag("--yes", options.confirmed, "do not ask for confirmation");
  CLI::App* dump = app.add_subcommand("dump", "read the target's flash into a file");
  dump->add_option("FILE", options.dumpFile, "the file to write")->required();
  CLI::App* imageInfo =
      app.add_subcommand("image-info", "list an image file's chunks and check their CRCs");
  imageInfo->add_option("IMAGE", options.imageToWalk, "the image file")->required();

  std::vector<std::string> arguments = cli::Utf8Arguments(argc, argv);
  std::vector<char*> pointers;
  for (std::string& argument : arguments) {
    pointers.push_back(argument.data());
  }
  try {
    app.parse(static_cast<int>(pointers.size()), pointers.data());
  } catch (const CLI::ParseError& error) {
    return app.exit(error);
  }

  if (imageInfo->parsed()) {
    return cli::RunImageInfo(options.imageToWalk);
  }
  UpgradeSettingsRecord settings;
  if (!ReadSettings(settings)) {
    return cli::kRefused;
  }
  const std::optional<platform::PortChoice> port =
      cli::ChoosePort(options.port, options.baudRate, *cli::ParityCode(options.parity), settings);
  if (!port) {
    std::cerr << cli::kProgramName << ": --port takes COM1..COM255 or a device path, not '"
              << options.port << "'\n";
    return cli::kRefused;
  }
  const cli::Session session{MakeJobLine(settings), *port, settings};
  cli::InstallInterruptHandling(session.line);
  if (info->parsed()) {
    return cli::RunInfo(session);
  }
  cli::WriteOptions writeOptions{options.verify, std::nullopt, options.changedOnly};
  if (!options.backupFile.empty()) {
    writeOptions.backupPath = options.backupFile;
  }
  if (write->parsed()) {
    return cli::RunWrite(session, options.image, options.includeBoot, writeOptions);
  }
  if (writeChunks->parsed()) {
    return cli::RunWriteChunks(session, options.chunkFiles, writeOptions);
  }
  if (restore->parsed()) {
    return cli::RunRestore(session, options.restoreFile, options.confirmed);
  }
  return cli::RunDump(session, options.dumpFile);
}
