// Replacing files on Windows: devices, attributes, a file another program holds.
#include <windows.h>

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "files_test_support.h"
#include "platform/files.h"
#include "platform/win32_system.h"
#include "support/temp_dir.h"

namespace {

using files_test::AsBytes;
using platform::WriteResult;

class Win32FilesTest : public testing::Test {
 protected:
  test_support::TempWorkDir dir_;
};

// A device takes the bytes where it stands; a rename would put a file in its place.
TEST_F(Win32FilesTest, ADeviceIsWrittenWhereItStands) {
  EXPECT_TRUE(platform::CanWrite("NUL"));
  const platform::WriteOutcome outcome = platform::ReplaceContents("NUL", AsBytes("dump"));
  EXPECT_EQ(outcome.result, WriteResult::Written);
  EXPECT_EQ(outcome.reason, "");
  EXPECT_EQ(test_support::FolderEntries(dir_.Path()), std::set<std::string>{});
}

// A file another program holds without letting it be deleted can not be replaced: the old bytes
// stay, the temporary goes, and the reason says why.
TEST_F(Win32FilesTest, AFileThatCanNotBeReplacedKeepsItsBytes) {
  dir_.WriteFile("held.bin", "old dump");
  const HANDLE holder = CreateFileW(L"held.bin", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  const platform::WriteOutcome outcome = platform::ReplaceContents("held.bin", AsBytes("new"));
  CloseHandle(holder);
  EXPECT_EQ(outcome.result, WriteResult::NotWritten);
  EXPECT_TRUE(outcome.reason == platform::SystemErrorText(ERROR_ACCESS_DENIED) ||
              outcome.reason == platform::SystemErrorText(ERROR_SHARING_VIOLATION))
      << outcome.reason;
  EXPECT_EQ(dir_.ReadFile("held.bin"), "old dump");
  EXPECT_EQ(test_support::FolderEntries(dir_.Path()), std::set<std::string>{"held.bin"});
}

// A hidden file stays hidden once replaced.
TEST_F(Win32FilesTest, AReplacedFileKeepsItsAttributes) {
  dir_.WriteFile("hidden.bin", "old");
  ASSERT_TRUE(SetFileAttributesW(L"hidden.bin", FILE_ATTRIBUTE_HIDDEN));
  ASSERT_EQ(platform::ReplaceContents("hidden.bin", AsBytes("new")), WriteResult::Written);
  EXPECT_EQ(dir_.ReadFile("hidden.bin"), "new");
  EXPECT_NE(GetFileAttributesW(L"hidden.bin") & FILE_ATTRIBUTE_HIDDEN, 0u);
}

// An installed program's folder is not the user's to write: the user's own settings live under
// %APPDATA% (the test's folder meanwhile), its state under %LOCALAPPDATA%.
TEST_F(Win32FilesTest, TheUsersFoldersAreTheSystemsOwn) {
  EXPECT_EQ(platform::UserConfigFolder(), dir_.UserConfig().string());
  EXPECT_EQ(platform::UserStateFolder(), dir_.UserState().string());
  SetEnvironmentVariableW(L"APPDATA", nullptr);
  EXPECT_EQ(platform::UserConfigFolder(), std::nullopt);
}

// The folder the installer put the program in, where the sample settings lie beside it.
TEST(ProgramFolder, IsTheFolderOfTheRunningProgram) {
  wchar_t self[MAX_PATH] = {};
  ASSERT_NE(GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
  EXPECT_EQ(platform::ProgramFolder(), std::filesystem::path(self).parent_path());
}

}  // namespace
