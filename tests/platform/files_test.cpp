// Files the tool writes take the place of the old ones only once they are complete.
#include "platform/files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include "files_test_support.h"
#include "support/temp_dir.h"

#ifdef _WIN32
#include <windows.h>

#include "platform/win32_system.h"
#endif

namespace {

using files_test::AsBytes;
using files_test::Pattern;
using platform::WriteResult;

// What the system says when a file's folder is not there, and when a folder stands in its place.
#ifdef _WIN32
const std::string kNoFolder = platform::SystemErrorText(ERROR_PATH_NOT_FOUND);
const std::string kAFolder = platform::SystemErrorText(ERROR_ACCESS_DENIED);
#else
const std::string kNoFolder = "No such file or directory";
const std::string kAFolder = "Is a directory";
#endif

class FilesTest : public testing::Test {
 protected:
  test_support::TempWorkDir dir_;
};

// Whatever stood there, a replace leaves exactly the new bytes (every byte value, line ends
// untouched) and no temporary beside them.
TEST_F(FilesTest, ReplaceLeavesExactlyTheNewBytes) {
  const struct {
    const char* name;
    std::optional<std::string> before;
    std::string after;
  } kCases[] = {
      {"NewFile", std::nullopt, Pattern(70000)},
      {"LongerOldFile", Pattern(5000), "short\r\n"},
      {"ShorterOldFile", "old", Pattern(70000)},
      {"NothingToWrite", "old", ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    if (c.before) {
      dir_.WriteFile("out.bin", *c.before);
    }
    const platform::WriteOutcome outcome = platform::ReplaceContents("out.bin", AsBytes(c.after));
    EXPECT_EQ(outcome.result, WriteResult::Written);
    EXPECT_EQ(outcome.reason, "");
    EXPECT_EQ(dir_.ReadFile("out.bin"), c.after);
    EXPECT_EQ(test_support::FolderEntries(dir_.Path()), std::set<std::string>{"out.bin"});
    std::filesystem::remove(dir_.Path() / "out.bin");
  }
}

// A place that can not take the file is refused before anything is written, with the system's
// reason; what stood there stays.
TEST_F(FilesTest, APlaceThatCanNotTakeTheFileIsNotOpened) {
  std::filesystem::create_directory(dir_.Path() / "folder");
  dir_.WriteFile("folder/kept.bin", "kept");
  const struct {
    const char* name;
    std::string reason;
  } kCases[] = {
      {"missing/out.bin", kNoFolder},
      {"folder", kAFolder},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(platform::CanWrite(c.name));
    const platform::WriteOutcome outcome = platform::ReplaceContents(c.name, AsBytes("new"));
    EXPECT_EQ(outcome.result, WriteResult::NotOpened);
    EXPECT_EQ(outcome.reason, c.reason);
  }
  EXPECT_EQ(test_support::FolderEntries(dir_.Path()), std::set<std::string>{"folder"});
  EXPECT_EQ(test_support::FolderEntries(dir_.Path() / "folder"), std::set<std::string>{"kept.bin"});
}

// Callers that only tell the results apart keep doing so with the outcome itself.
TEST_F(FilesTest, TheOutcomeStandsForItsResult) {
  switch (platform::ReplaceContents("missing/out.bin", AsBytes("new"))) {
    case WriteResult::NotOpened:
      break;
    case WriteResult::Written:
    case WriteResult::NotWritten:
      ADD_FAILURE() << "a missing folder is not opened";
  }
  EXPECT_TRUE(platform::ReplaceContents("out.bin", AsBytes("new")) == WriteResult::Written);
}

// The check before a long job makes nothing and changes nothing, neither the file it is asked
// about nor the folder its replacement would go to.
TEST_F(FilesTest, CanWriteLeavesEverythingAsItWas) {
  dir_.WriteFile("old.bin", "old dump");
  EXPECT_TRUE(platform::CanWrite("old.bin"));
  EXPECT_TRUE(platform::CanWrite("new.bin"));
  EXPECT_EQ(dir_.ReadFile("old.bin"), "old dump");
  EXPECT_EQ(test_support::FolderEntries(dir_.Path()), std::set<std::string>{"old.bin"});
}

}  // namespace
