/*
 * Binds the program-wide options to a CLI11 app and prints refusals. AddProgramOptions writes
 * through references into the given ProgramOptions, so that object must outlive the parse. Refuse
 * writes its one line to standard error.
 */
#include <iostream>

#include "cli/commands/command.h"
#include "cli/output/console.h"
#include "cli/output/terminal_text.h"
#include "cli/system/command_line.h"

namespace cli {

// Here --baud uses check, so BitRateValidator can only accept or reject the text, and the value
// must convert to the uint32_t as given; each --port takes one value and every occurrence is kept.
void AddProgramOptions(CLI::App& app, ProgramOptions& options) {
  app.add_option("--port", options.ports,
                 "COM1..COM255, or a device path such as /dev/ttyUSB0 (default COM1); give it "
                 "again for more ports")
      ->expected(1)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  app.add_option("--ports", options.portList, "several ports at once: COM1,COM3,/dev/ttyUSB2");
  app.add_option("--baud", options.baudRate,
                 "bit rate: one of the wizard's (110, 300, 600, 1200, 2400, 4800, 9600, 14400, "
                 "19200, 38400, 56000, 57600, 115200) or any other rate the adapter takes")
      ->check(BitRateValidator())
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
                 "the setting.txt to read (default: the working folder's, then "
                 "$XDG_CONFIG_HOME/stbflash/setting.txt); ErrorInfo.log is written beside it");
  app.add_option("--job", options.jobFile,
                 "take the command and its options from this job file (the README describes it)");
}

// The line is the program's name, ": " and the reason, which goes through Escaped because it may
// quote bytes from the command line.
void Refuse(const std::string& why) {
  std::cerr << kProgramName << ": " << Escaped(why) << '\n';
}

}  // namespace cli
