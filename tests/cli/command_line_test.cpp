// stbflash-cli's manners on a terminal: a bad command line is refused with status 2 in one line
// that names the problem, and names and versions from an image or a box never reach the
// terminal as raw control bytes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "cli_fixture.h"
#include "support/temp_dir.h"

namespace cli_test {
namespace {

using test_support::Finished;
using testing::HasSubstr;
using testing::Not;

// One refused command line: the arguments given after the program name, and the text expected
// right after the "stbflash-cli: " prefix on the single error line.
struct BadCommandLine {
  std::vector<std::string> args;
  std::string named;  // what the one line must say
};

// Builds the trace label by putting a space before each argument, so {"--baud", "0", "info"} gives
// " --baud 0 info" and an empty list gives "".
std::string Joined(const std::vector<std::string>& args) {
  std::string joined;
  for (const std::string& arg : args) {
    joined += " " + arg;
  }
  return joined;
}

TEST(CommandLineTest, EveryBadCommandLineIsRefusedWithStatus2InOneLine) {
  const test_support::TempWorkDir dir;
  const std::vector<BadCommandLine> cases = {
      {{"--bogus", "info"}, "unknown option --bogus"},
      {{"info", "-x"}, "unknown option -x"},
      {{}, "no command given: the commands are info, write"},
      {{"frobnicate"}, "unknown command 'frobnicate'"},
      {{"write"}, "IMAGE is required"},
      {{"write-chunks"}, "CHUNK is required"},
      {{"info", "extra"}, "unexpected argument 'extra'"},
      {{"image-info", "a.abs", "b.abs"}, "unexpected argument 'b.abs'"},
      {{"--parity", "weird", "info"}, "--parity: 'weird' is not a parity"},
      {{"--baud", "0", "info"}, "--baud: '0' is not a bit rate"},
      {{"--baud", "fast", "info"}, "--baud: 'fast' is not a bit rate"},
      {{"--baud", "-9600", "info"}, "--baud: '-9600' is not a bit rate"},
      {{"--baud", "4294967296", "info"}, "--baud: '4294967296' is not a bit rate"},
      {{"--baud", "Auto", "info"}, "--baud: 'Auto' is not a bit rate"},
      {{"--baud", "auto9600", "info"}, "--baud: 'auto9600' is not a bit rate"},
      {{"--baud", "", "info"}, "--baud: '' is not a bit rate"},
      {{"--wait", "--count", "0", "info"}, "--count: '0' is not a number of boxes"},
      {{"--wait", "--count", "many", "info"}, "--count: 'many' is not a number of boxes"},
      {{"info", "--port"}, "--port needs a value"},
      {{"--settings"}, "--settings needs a value"},
      {{"--json", "doctor"}, "doctor tells people what it finds: --json, --wait, --count"},
      {{"--wait", "ports"}, "ports lists the ports once: --wait, --count and --report"},
  };
  // Each case runs the tool on its own, so one failing case does not hide the others; the trace
  // names the failing command line.
  for (const BadCommandLine& bad : cases) {
    SCOPED_TRACE(Joined(bad.args));
    const Finished run = Tool(bad.args);
    EXPECT_EQ(run.status, 2);
    // Exactly one newline means the refusal is a single terminated line, with no usage text or
    // help after it.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_THAT(run.err, HasSubstr("stbflash-cli: " + bad.named)) << run.err;
    // A refusal writes nothing to standard output, so scripts that read the output see nothing
    // from a bad call.
    EXPECT_EQ(run.out, "");
  }
}

TEST(CommandLineTest, AnyPositiveBitRateOrAutoIsTaken) {
  const test_support::TempWorkDir dir;
  // The job file carries "auto" the same way --baud does, so the job path is checked alongside the
  // command-line rates.
  dir.WriteFile("auto.job", "command = info\nbaud = auto\n");
  std::vector<std::vector<std::string>> runs = {{"--job", "auto.job"}};
  for (const char* rate : {"110", "56000", "115200", "250000", "auto"}) {
    runs.push_back({"--baud", rate, "info"});
  }
  for (const std::vector<std::string>& args : runs) {
    SCOPED_TRACE(Joined(args));
    // No setting.txt here: a rate the command line takes gets as far as the settings.
    const Finished run = Tool(args);
    // Status 2 here comes from the missing settings, not from the rate; the stderr match shows
    // parsing got past --baud.
    EXPECT_EQ(run.status, 2);
    EXPECT_THAT(run.err, HasSubstr("Fail to Read setting.txt"));
  }
}

// Bytes that would clear the screen, ring the bell, start a C1 control sequence and break UTF-8.
constexpr const char* kHostileName = "k\x1b[2J\x07\xC2\x9B\xFF";
// The expected output keeps printable ASCII such as "[2J" as it is, and writes each other byte as
// backslash, x and two uppercase hex digits.
constexpr const char* kEscapedName = "k\\x1B[2J\\x07\\xC2\\x9B\\xFF";

TEST(CommandLineTest, NamesFromAnImageOrABoxAreEscaped) {
  const test_support::TempWorkDir dir;
  dir.WriteFile("setting.txt", kSettings);
  std::vector<sim::ChunkDescription> chunks = Chunks(1);
  chunks[2].name = kHostileName;
  // A tab and a DEL in a version must be escaped too, giving "V\x091\x7F" below.
  chunks[3].version = "V\t1\x7f";
  WriteBytes(dir.Path() / "flash.bin", sim::BuildImage(chunks));

  const Finished image = Tool({"image-info", "flash.bin"});
  // The simulated box serves the same image, so "info" over the port must escape exactly as
  // "image-info" does on the file.
  test_support::SimulatedBox box(dir.Path() / "flash.bin");
  const Finished info = Tool({"--port", box.Link(), "info"});
  for (const Finished& run : {image, info}) {
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr(kEscapedName));
    EXPECT_THAT(run.out, HasSubstr("V\\x091\\x7F"));
    // The escape and bell bytes must be absent, not just joined by their escaped forms.
    EXPECT_THAT(run.out, Not(HasSubstr("\x1b")));
    EXPECT_THAT(run.out, Not(HasSubstr("\x07")));
  }
}

}  // namespace
}  // namespace cli_test
