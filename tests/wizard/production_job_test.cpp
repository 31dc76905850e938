// The production window's job: kept in the command line's job files, run with the command
// line's own arguments; and the one table of what a port's tile shows.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <variant>
#include <vector>

#include "cli/commands/program.h"
#include "cli/system/job_file.h"
#include "support/temp_dir.h"
#include "wizard/production_job.h"
#include "wizard/production_states.h"

namespace {

// A whole-image job with every field shown here set, so the round trip checks each one. The image
// name holds a space, and the job file text must give it back unchanged.
ProductionJob WholeImage() {
  ProductionJob job;
  job.image = "firmware v2.abs";
  job.changedOnly = true;
  job.verify = true;
  job.backup = BackupPatternIn("backups");
  job.baud = "auto";
  job.parity = "odd";
  job.report = "day.csv";
  return job;
}

// A chunk-by-chunk job with two chunks written as "where=file": one is named and one is given by a
// number.
ProductionJob SingleChunks() {
  ProductionJob job;
  job.singleChunks = true;
  job.chunks = {"kernel=k.bin", "0x04FB0100=logo.bin"};
  return job;
}

// The command the command line makes of arguments, and the program's options it read; the
// status instead when it refused them.
struct Parsed {
  std::string command;
  cli::ProgramOptions options;
};
// Parse reads the line with a program name first, so one is put in front of the arguments. A
// refusal comes back as Parse's status, a parse that yields no command comes back as -1, and
// anything else gives the command's name and the options the command line gathered.
std::variant<Parsed, int> ParseAsCommandLine(const std::vector<std::string>& arguments) {
  std::vector<std::string> line{"stbflash-cli"};
  line.reserve(arguments.size() + 1);
  for (const std::string& argument : arguments) {
    line.push_back(argument);
  }
  cli::CommandLine commandLine;
  const std::variant<cli::Command*, int> parsed = commandLine.Parse(line);
  if (const int* status = std::get_if<int>(&parsed)) {
    return *status;
  }
  const cli::Command* command = std::get<cli::Command*>(parsed);
  // A null command with no status still counts as a refusal, so the caller gets an int rather than
  // a Parsed with no command.
  if (command == nullptr) {
    return -1;
  }
  // Options are read from commandLine only after Parse, which is when they have been filled.
  return Parsed{command->Name(), commandLine.Options()};
}

// Each job must come back equal from its own job file text, including the default one with nothing
// set. The text is traced so that a failure shows the file.
TEST(ProductionJob, AJobFileGivesBackTheJobItWasMadeOf) {
  for (const ProductionJob& job : {WholeImage(), SingleChunks(), ProductionJob{}}) {
    SCOPED_TRACE(JobFileText(job));
    std::string error;
    const std::optional<ProductionJob> read = ProductionJobFrom(JobFileText(job), error);
    ASSERT_TRUE(read) << error;
    EXPECT_EQ(*read, job);
  }
}

// The window's job file is one the command line runs as it stands, on the bench with --wait.
TEST(ProductionJob, TheCommandLineRunsTheWindowsJobFile) {
  const test_support::TempWorkDir dir;
  dir.WriteFile("day.job", JobFileText(WholeImage()));
  std::string error;
  // ExpandJobFile replaces "--job day.job" with the arguments the file holds and keeps the program
  // name first, which is why the copy below starts one past begin().
  const auto arguments = cli::ExpandJobFile({"stbflash-cli", "--job", "day.job"}, error);
  ASSERT_TRUE(arguments) << error;
  const std::vector<std::string> withoutProgram(arguments->begin() + 1, arguments->end());
  const auto parsed = ParseAsCommandLine(withoutProgram);
  ASSERT_TRUE(std::holds_alternative<Parsed>(parsed));
  EXPECT_EQ(std::get<Parsed>(parsed).command, "write");
  // WholeImage sets no wait, yet the parsed options have it, so it comes from the job file text.
  EXPECT_TRUE(std::get<Parsed>(parsed).options.wait);
  EXPECT_EQ(std::get<Parsed>(parsed).options.reportFile, "day.csv");
}

// BenchArguments builds the command line's arguments from a job and the ticked ports. The ports
// keep the order given, and the job's parity and report come through as options.
TEST(ProductionJob, ItsArgumentsAreTheCommandLinesBenchOnTheTickedPorts) {
  const auto whole = ParseAsCommandLine(BenchArguments(WholeImage(), {"COM3", "/dev/ttyUSB1"}));
  ASSERT_TRUE(std::holds_alternative<Parsed>(whole));
  const Parsed& run = std::get<Parsed>(whole);
  EXPECT_EQ(run.command, "write");
  EXPECT_EQ(run.options.ports, (std::vector<std::string>{"COM3", "/dev/ttyUSB1"}));
  EXPECT_TRUE(run.options.wait);
  EXPECT_EQ(run.options.parity, "odd");
  EXPECT_EQ(run.options.reportFile, "day.csv");

  // A single-chunks job picks write-chunks instead of write.
  const auto chunks = ParseAsCommandLine(BenchArguments(SingleChunks(), {"COM1"}));
  ASSERT_TRUE(std::holds_alternative<Parsed>(chunks));
  EXPECT_EQ(std::get<Parsed>(chunks).command, "write-chunks");
}

// Each case is a job file the window cannot hold: another command, a flag it has no place for, or
// no command line at all. The exact reason is compared, not just the refusal.
TEST(ProductionJob, AJobTheWindowDoesNotRunIsRefusedWithItsReason) {
  const struct {
    const char* text;
    const char* error;
  } kCases[] = {
      {"command = dump\nfile = flash.bin\n",
       "the production window writes boxes (write, write-chunks), not dump"},
      {"command = write\nfile = a.abs\ninclude-boot\n",
       "the production window has no place for --include-boot"},
      {"command = write-chunks\nchunk = kernel=k.bin\nchanged-only\n",
       "the production window has no place for --changed-only"},
      {"file = a.abs\n", "no \"command = ...\" line"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    std::string error;
    // ProductionJobFrom returns nullopt on a refusal and leaves the reason in error.
    EXPECT_EQ(ProductionJobFrom(c.text, error), std::nullopt);
    EXPECT_EQ(error, c.error);
  }
}

TEST(ProductionStates, EveryStateHasItsTextAndAColourToReadFromAfar) {
  // Only Writing shows the percent it is given: 42 becomes "Writing 42 %", while Done and Failed
  // ignore their numbers.
  EXPECT_EQ(TileText(TileState::Writing, 42), "Writing 42 %");
  EXPECT_EQ(TileText(TileState::Done, 100), "Done: take the box away");
  EXPECT_EQ(TileText(TileState::Failed, 7), "FAILED");
  EXPECT_NE(LookOf(TileState::Done).background, LookOf(TileState::Failed).background);
  EXPECT_NE(LookOf(TileState::Done).background, LookOf(TileState::Burning).background);
  EXPECT_NE(LookOf(TileState::Failed).background, LookOf(TileState::Burning).background);
  const struct {
    Phase phase;
    TileState state;
  } kPhases[] = {{Phase::Backup, TileState::BackingUp},
                 {Phase::Download, TileState::Writing},
                 {Phase::Burn, TileState::Burning},
                 {Phase::Verify, TileState::Verifying}};
  // Each of the four phases maps to a tile state of its own.
  for (const auto& [phase, state] : kPhases) {
    EXPECT_EQ(StateOfPhase(phase), state);
  }
}

}  // namespace
