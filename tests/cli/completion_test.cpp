// The bash completion of stbflash-cli, sourced into bash as a shell would, answers the words a
// user starts to type.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/programs.h"
#include "support/temp_dir.h"

namespace {

// Runs the function that the completion file registers for stbflash-cli on the words, the
// last being the one under completion; its answers, one a line.
constexpr const char* kComplete = R"(
source "$1" || exit 3
shift
registration=$(complete -p stbflash-cli) || exit 4
function=${registration#*-F }
COMP_WORDS=("$@")
COMP_CWORD=$(($# - 1))
"${function%% *}" || exit 5
printf '%s\n' "${COMPREPLY[@]}")";

struct CompletionCase {
  std::vector<std::string> words;
  std::string answers;  // as printed: one a line
};

TEST(CompletionTest, CompletesCommandsOptionsValuesAndFiles) {
  const std::filesystem::path bash = "/bin/bash";
  if (!std::filesystem::exists(bash)) {
    GTEST_SKIP() << "no bash";
  }
  const test_support::TempWorkDir dir;
  dir.WriteFile("flash.bin", "");
  const std::vector<CompletionCase> cases = {
      {{"stbflash-cli", "wr"}, "write\nwrite-chunks\n"},
      {{"stbflash-cli", "--port", "/dev/ttyUSB0", "d"}, "dump\ndoctor\n"},
      {{"stbflash-cli", "--parity", "m"}, "mark\n"},
      {{"stbflash-cli", "--baud", "1152"}, "115200\n"},
      {{"stbflash-cli", "--port", "=", "COM3"}, "COM3\nCOM30\nCOM31\nCOM32\n"},
      {{"stbflash-cli", "write", "--ch"}, "--changed-only\n"},
      {{"stbflash-cli", "restore", "--y"}, "--yes\n"},
      {{"stbflash-cli", "dump", "--y"}, "--yes\n"},
      {{"stbflash-cli", "info", "--j"}, "--json\n--job\n"},
      {{"stbflash-cli", "image-info", "fl"}, "flash.bin\n"},
      {{"stbflash-cli", "--settings", "fl"}, "flash.bin\n"},
  };
  for (const CompletionCase& c : cases) {
    std::ostringstream line;
    for (const std::string& word : c.words) {
      line << word << ' ';
    }
    SCOPED_TRACE(line.str());
    std::vector<std::string> args = {"-c", kComplete, "complete", STBFLASH_COMPLETION};
    args.insert(args.end(), c.words.begin(), c.words.end());
    const test_support::Finished run = test_support::RunProgram(bash, args);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, c.answers);
  }
}

}  // namespace
