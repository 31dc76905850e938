// stbflash-cli: the wizard's jobs from a terminal. See --help.
#include "cli11.h"

#include <iostream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "bench.h"
#include "bench_text.h"
#include "command_line.h"
#include "console.h"
#include "doctor.h"
#include "image/settings.h"
#include "image_report.h"
#include "job_file.h"
#include "json.h"
#include "platform/serial_devices.h"
#include "port_options.h"
#include "ports_report.h"
#include "runs.h"
#include "system_console.h"
#include "terminal_text.h"
#include "version.h"

namespace {

struct Options {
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

// why can quote the command line, which may carry any byte.
void Refuse(const std::string& why) {
  std::cerr << cli::kProgramName << ": " << cli::Escaped(why) << '\n';
}

// The options of the whole program, which every command takes.
void AddProgramOptions(CLI::App& app, Options& options) {
  app.add_option("--port", options.ports,
                 "COM1..COM255, or a device path such as /dev/ttyUSB0 (default COM1); give it "
                 "again for more ports")
      ->expected(1)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  app.add_option("--ports", options.portList, "several ports at once: COM1,COM3,/dev/ttyUSB2");
  app.add_option("--baud", options.baudRate,
                 "bit rate: one of the wizard's (110, 300, 600, 1200, 2400, 4800, 9600, 14400, "
                 "19200, 38400, 56000, 57600, 115200) or any other rate the adapter takes")
      ->check(cli::BitRateValidator())
      ->capture_default_str();
  app.add_option("--parity", options.parity, "none, even, odd, mark or space")
      ->check(cli::ParityValidator())
      ->capture_default_str();
  app.add_flag("--json", options.json,
               "print JSON lines on standard output (the README describes them); the text for "
               "people goes to standard error");
  app.add_flag("--wait", options.wait,
               "on every port, wait for a box, run the command on it, wait for it to be taken "
               "away, and again, until Ctrl-C or --count");
  app.add_option("--count", options.count, "with --wait: end after this many boxes in all")
      ->check(cli::CountValidator());
  app.add_option("--report", options.reportFile, "append a CSV row for each box to this file");
  app.add_option("--settings", options.settingsFile,
                 "the setting.txt to read (default: the working folder's, then "
                 "$XDG_CONFIG_HOME/stbflash/setting.txt); ErrorInfo.log is written beside it");
  app.add_option("--job", options.jobFile,
                 "take the command and its options from this job file (the README describes it)");
}

// The options that every write takes.
void AddWriteOptions(CLI::App& write, Options& options) {
  write.add_flag("--verify", options.verify,
                 "after the burn, read back what was written and compare it");
  write.add_option("--backup", options.backupFile,
                   "first dump the whole flash into this file; nothing is written if that fails");
}

// setting.txt decides for the target's family, as it does for the wizard: the one named, or
// the first of the usual places.
std::vector<std::string> SettingsPlacesFor(const std::string& named) {
  return named.empty() ? SettingsPlaces() : std::vector{named};
}

bool ReadSettings(const std::string& named, UpgradeSettingsRecord& settings) {
  const SettingsSearch search = FindSettings(SettingsPlacesFor(named), settings);
  if (!search.loaded) {
    std::cerr << SettingsFailureText(search) << '\n';
    return false;
  }
  return true;
}

// The ports present and named, as a table or JSON lines. Without a valid setting.txt the table
// still shows the adapters found; a file that is there but not valid is reported.
cli::ExitStatus Ports(const Options& options) {
  if (options.wait || options.count != 0 || !options.reportFile.empty()) {
    Refuse("ports lists the ports once: --wait, --count and --report do not go with it");
    return cli::kRefused;
  }
  UpgradeSettingsRecord settings;
  const SettingsSearch search = FindSettings(SettingsPlacesFor(options.settingsFile), settings);
  if (!search.loaded) {
    if (search.found) {
      std::cerr << SettingsFailureText(search) << '\n';
    }
    settings = {};
  }
  const std::vector<platform::NumberedPort> ports = platform::PresentPorts(settings.text);
  if (!options.json) {
    std::cout << cli::PortsTable(ports);
    return cli::kSucceeded;
  }
  for (const platform::NumberedPort& port : ports) {
    cli::PrintJsonLine(cli::PortJson(port));
  }
  return cli::kSucceeded;
}

// The ports the options name, in their order; COM1 when they name none.
std::vector<std::string> PortNames(const Options& options) {
  std::vector<std::string> names = options.ports;
  for (const std::string& name : cli::SplitPortList(options.portList)) {
    names.push_back(name);
  }
  if (names.empty()) {
    names.push_back("COM1");
  }
  return names;
}

// The ports to open; nothing, after saying why, when one is not a port or two are one.
std::optional<std::vector<platform::PortChoice>> ChoosePorts(
    const Options& options, const UpgradeSettingsRecord& settings) {
  std::vector<platform::PortChoice> ports;
  std::set<std::string> names;
  std::set<std::string> devices;
  for (const std::string& name : PortNames(options)) {
    const std::optional<platform::PortChoice> port =
        cli::ChoosePort(name, options.baudRate, *cli::ParityCode(options.parity), settings);
    if (!port) {
      Refuse("--port takes COM1..COM255 or a device path, not '" + name + "'");
      return std::nullopt;
    }
    // Two ports whose names are one file name would share a log and the dump's files.
    if (!names.insert(cli::SafePortName(name)).second || !devices.insert(port->device).second) {
      Refuse("the port " + name + " is given twice");
      return std::nullopt;
    }
    ports.push_back(*port);
  }
  return ports;
}

// Whether a file name pattern tells the boxes of the run apart; says why not when it does not.
bool PatternFits(const std::string& option, const std::string& pattern, bool severalPorts,
                 bool wait) {
  if (severalPorts && pattern.find("{port}") == std::string::npos) {
    Refuse(option + " needs {port} in its file name when there are several ports");
    return false;
  }
  if (wait && pattern.find("{n}") == std::string::npos) {
    Refuse(option + " needs {n} in its file name with --wait");
    return false;
  }
  return true;
}

cli::ExitStatus ImageInfo(const std::string& path, bool json) {
  if (!json) {
    cli::Console console;
    return cli::RunImageInfo(path, console);
  }
  cli::Console console(true);
  const std::string command = "image-info";
  cli::PrintJsonLine(cli::JsonEvent("start", nullptr).AddString("command", command));
  const cli::ExitStatus status = cli::RunImageInfo(path, console);
  cli::PrintJsonLine(cli::JsonResult(nullptr, command, status, console.Facts()));
  return status;
}

// The doctor checks the ports even without setting.txt (COMn is then the system's own name)
// and tells what is wrong with it among its findings.
cli::ExitStatus Doctor(const Options& options) {
  if (options.json || options.wait || options.count != 0 || !options.reportFile.empty()) {
    Refuse(
        "doctor tells people what it finds: --json, --wait, --count and --report do not go "
        "with it");
    return cli::kRefused;
  }
  UpgradeSettingsRecord settings;
  const SettingsSearch search = FindSettings(SettingsPlacesFor(options.settingsFile), settings);
  if (!search.loaded) {
    settings = {};
  }
  const std::optional<std::vector<platform::PortChoice>> ports = ChoosePorts(options, settings);
  if (!ports) {
    return cli::kRefused;
  }
  return cli::RunDoctor(*ports, cli::SettingsFindings(search, settings.path));
}

std::optional<std::vector<std::string>> Arguments(int argc, char** argv) {
  std::string error;
  std::optional<std::vector<std::string>> arguments =
      cli::ExpandJobFile(cli::Utf8Arguments(argc, argv), error);
  if (!arguments) {
    Refuse(error);
  }
  return arguments;
}

}  // namespace

int main(int argc, char** argv) {
  cli::PrepareConsole();
  Options options;
  CLI::App app{"Writes and reads the flash of set-top boxes through their bootloader.",
               cli::kProgramName};
  app.fallthrough();
  app.require_subcommand(1);
  app.set_version_flag("--version", VersionLine(cli::kProgramName));
  AddProgramOptions(app, options);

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
  dump->add_option("FILE", options.dumpFile,
                   "the file to write; {port} stands for the port's name, {n} for the box's number")
      ->required();
  CLI::App* imageInfo =
      app.add_subcommand("image-info", "list an image file's chunks and check their CRCs");
  imageInfo->add_option("IMAGE", options.imageToWalk, "the image file")->required();
  CLI::App* listPorts = app.add_subcommand(
      "ports", "list the serial ports: adapters found and setting.txt's [COMn] lines");
  CLI::App* doctor = app.add_subcommand(
      "doctor",
      "check what stands in the way of the port (--port, default COM1) and how to fix it");

  std::optional<std::vector<std::string>> arguments = Arguments(argc, argv);
  if (!arguments) {
    return cli::kRefused;
  }
  std::vector<char*> pointers;
  for (std::string& argument : *arguments) {
    pointers.push_back(argument.data());
  }
  try {
    app.parse(static_cast<int>(pointers.size()), pointers.data());
  } catch (const CLI::ParseError& error) {
    // --help and --version end here too, with 0; a bad command line is refused like any other,
    // in one line that names the problem.
    if (error.get_exit_code() == 0) {
      return app.exit(error);
    }
    Refuse(cli::CommandLineProblem(error, app) + "; see " + cli::kProgramName + " --help");
    return cli::kRefused;
  }

  if (imageInfo->parsed()) {
    return ImageInfo(options.imageToWalk, options.json);
  }
  if (listPorts->parsed()) {
    return Ports(options);
  }
  if (doctor->parsed()) {
    return Doctor(options);
  }
  if (options.count != 0 && !options.wait) {
    Refuse("--count counts the boxes of --wait; give --wait too");
    return cli::kRefused;
  }
  UpgradeSettingsRecord settings;
  if (!ReadSettings(options.settingsFile, settings)) {
    return cli::kRefused;
  }
  const std::optional<std::vector<platform::PortChoice>> ports = ChoosePorts(options, settings);
  if (!ports) {
    return cli::kRefused;
  }
  const bool several = ports->size() > 1;
  if ((dump->parsed() && !PatternFits("dump", options.dumpFile, several, options.wait)) ||
      (!options.backupFile.empty() &&
       !PatternFits("--backup", options.backupFile, several, options.wait))) {
    return cli::kRefused;
  }
  cli::WriteOptions writeOptions{options.verify, std::nullopt, options.changedOnly};
  const auto WriteOptionsFor = [&](const cli::Session& session, unsigned box) {
    cli::WriteOptions forBox = writeOptions;
    if (!options.backupFile.empty()) {
      forBox.backupPath = cli::ExpandFilePattern(options.backupFile, session.port.name, box);
    }
    return forBox;
  };

  cli::PortJob job;
  std::string command;
  if (info->parsed()) {
    command = "info";
    job = [](const cli::Session& session, unsigned) { return cli::RunInfo(session); };
  } else if (write->parsed()) {
    command = "write";
    job = [&](const cli::Session& session, unsigned box) {
      return cli::RunWrite(session, options.image, options.includeBoot,
                           WriteOptionsFor(session, box));
    };
  } else if (writeChunks->parsed()) {
    command = "write-chunks";
    job = [&](const cli::Session& session, unsigned box) {
      return cli::RunWriteChunks(session, options.chunkFiles, WriteOptionsFor(session, box));
    };
  } else if (restore->parsed()) {
    std::vector<std::string> names;
    for (const platform::PortChoice& port : *ports) {
      names.push_back(port.name);
    }
    if (!options.confirmed && !cli::ConfirmRestore(options.restoreFile, names)) {
      Refuse("restore not confirmed; the box is left as it is");
      return cli::kRefused;
    }
    command = "restore";
    job = [&](const cli::Session& session, unsigned) {
      return cli::RunWrite(session, options.restoreFile, true, {});
    };
  } else {
    command = "dump";
    job = [&](const cli::Session& session, unsigned box) {
      return cli::RunDump(session,
                          cli::ExpandFilePattern(options.dumpFile, session.port.name, box));
    };
  }
  cli::BenchOptions benchOptions{options.json, options.wait, std::nullopt, std::nullopt};
  if (options.count != 0) {
    benchOptions.count = options.count;
  }
  if (!options.reportFile.empty()) {
    benchOptions.reportPath = options.reportFile;
  }
  return cli::RunBench(*ports, settings, command, job, benchOptions);
}
