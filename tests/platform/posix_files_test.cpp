// Replacing files on Linux: a disk that fills up, permissions, owners, links, FIFOs.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include "files_test_support.h"
#include "platform/files.h"
#include "support/file_size_limit.h"
#include "support/temp_dir.h"

namespace {

using files_test::AsBytes;
using files_test::Pattern;
using platform::WriteResult;

// What any file may hold before the disk counts as full.
constexpr rlim_t kRoomOnDisk = 4096;
constexpr mode_t kModeBits = 07777;

platform::WriteOutcome ReplaceOnAlmostFullDisk(const std::string& name, const std::string& bytes) {
  const test_support::FileSizeLimit full(kRoomOnDisk);
  return platform::ReplaceContents(name, AsBytes(bytes));
}

struct stat StatusOf(const std::string& name) {
  struct stat status {};
  EXPECT_EQ(lstat(name.c_str(), &status), 0) << name;
  return status;
}

class PosixFilesTest : public testing::Test {
 protected:
  test_support::TempWorkDir dir_;
};

// "Can not write file!" must never cost the user the dump or backup they had: the old file stays
// whole, no piece of the new one is left, and the reason says what went wrong.
TEST_F(PosixFilesTest, AWriteThatDoesNotFitKeepsTheOldFile) {
  const struct {
    const char* name;
    std::optional<std::string> before;
    size_t size;
    WriteResult result;
    std::string reason;
  } kCases[] = {
      {"OldDumpOfTheSameSize", Pattern(65536), 65536, WriteResult::NotWritten, "File too large"},
      {"SmallOldBackup", "old backup", 8192, WriteResult::NotWritten, "File too large"},
      {"NoOldFile", std::nullopt, 65536, WriteResult::NotWritten, "File too large"},
      {"NewBytesFitTheRoomLeft", Pattern(65536), 1000, WriteResult::Written, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    if (c.before) {
      dir_.WriteFile("flash.bin", *c.before);
    }
    const std::string after = Pattern(c.size);
    const platform::WriteOutcome outcome = ReplaceOnAlmostFullDisk("flash.bin", after);
    EXPECT_EQ(outcome.result, c.result);
    EXPECT_EQ(outcome.reason, c.reason);
    const bool written = c.result == WriteResult::Written;
    if (written || c.before) {
      EXPECT_EQ(dir_.ReadFile("flash.bin"), written ? after : *c.before);
      EXPECT_EQ(test_support::FolderEntries(dir_.Path()), std::set<std::string>{"flash.bin"});
    } else {
      EXPECT_EQ(test_support::FolderEntries(dir_.Path()), std::set<std::string>{});
    }
    std::filesystem::remove(dir_.Path() / "flash.bin");
  }
}

// A new file gets what a plain create gives it under the user's umask; a replaced one keeps its
// own permission bits.
TEST_F(PosixFilesTest, PermissionsAreACreatesOrTheOldFiles) {
  const struct {
    mode_t umask;
    std::optional<mode_t> before;
    mode_t after;
  } kCases[] = {
      {022, std::nullopt, 0644}, {077, std::nullopt, 0600}, {002, std::nullopt, 0664},
      {022, 0600, 0600},         {077, 0664, 0664},         {022, 0750, 0750},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message()
                 << std::oct << "umask " << c.umask << ", before " << c.before.value_or(0));
    if (c.before) {
      dir_.WriteFile("flash.bin", "old");
      ASSERT_EQ(chmod("flash.bin", *c.before), 0);
    }
    const mode_t previous = umask(c.umask);
    const WriteResult result = platform::ReplaceContents("flash.bin", AsBytes("new"));
    umask(previous);
    EXPECT_EQ(result, WriteResult::Written);
    EXPECT_EQ(StatusOf("flash.bin").st_mode & kModeBits, c.after);
    std::filesystem::remove(dir_.Path() / "flash.bin");
  }
}

TEST_F(PosixFilesTest, AReplacedFileKeepsItsOwnerWhereTheSystemAllows) {
  if (geteuid() != 0) {
    GTEST_SKIP() << "only root may give a file away";
  }
  constexpr uid_t kOwner = 4321;
  constexpr gid_t kGroup = 8765;
  dir_.WriteFile("flash.bin", "old");
  ASSERT_EQ(chown("flash.bin", kOwner, kGroup), 0);
  ASSERT_EQ(platform::ReplaceContents("flash.bin", AsBytes("new")), WriteResult::Written);
  const struct stat status = StatusOf("flash.bin");
  EXPECT_EQ(status.st_uid, kOwner);
  EXPECT_EQ(status.st_gid, kGroup);
}

// A read-only file is not to be replaced, nor a file in a folder that takes no new file: both
// are refused before a long job starts, and stay as they were.
TEST_F(PosixFilesTest, AReadOnlyFileOrFolderIsRefusedUpFront) {
  if (geteuid() == 0) {
    GTEST_SKIP() << "root may write whatever the permissions say";
  }
  std::filesystem::create_directory(dir_.Path() / "locked");
  dir_.WriteFile("locked/flash.bin", "old");
  dir_.WriteFile("read-only.bin", "old");
  ASSERT_EQ(chmod("read-only.bin", 0444), 0);
  ASSERT_EQ(chmod("locked", 0555), 0);
  for (const std::string name : {"read-only.bin", "locked/flash.bin", "locked/new.bin"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(platform::CanWrite(name));
    const platform::WriteOutcome outcome = platform::ReplaceContents(name, AsBytes("new"));
    EXPECT_EQ(outcome.result, WriteResult::NotOpened);
    EXPECT_EQ(outcome.reason, "Permission denied");
  }
  EXPECT_EQ(dir_.ReadFile("read-only.bin"), "old");
  EXPECT_EQ(dir_.ReadFile("locked/flash.bin"), "old");
  EXPECT_EQ(test_support::FolderEntries(dir_.Path() / "locked"),
            std::set<std::string>{"flash.bin"});
  chmod("locked", 0755);
}

// Through a link the file it leads to is replaced, also one not there yet, and the link stays a
// link; a full disk keeps that file whole too.
TEST_F(PosixFilesTest, ALinkStaysAndTheFileItLeadsToIsReplaced) {
  std::filesystem::create_directory(dir_.Path() / "store");
  dir_.WriteFile("store/flash.bin", "old");
  std::filesystem::create_symlink("store/flash.bin", dir_.Path() / "latest.bin");
  std::filesystem::create_symlink("store/next.bin", dir_.Path() / "next.bin");

  EXPECT_EQ(ReplaceOnAlmostFullDisk("latest.bin", Pattern(8192)).result, WriteResult::NotWritten);
  EXPECT_EQ(dir_.ReadFile("store/flash.bin"), "old");
  EXPECT_TRUE(platform::CanWrite("latest.bin"));
  EXPECT_TRUE(platform::CanWrite("next.bin"));
  EXPECT_EQ(platform::ReplaceContents("latest.bin", AsBytes("new")), WriteResult::Written);
  EXPECT_EQ(platform::ReplaceContents("next.bin", AsBytes("next")), WriteResult::Written);

  EXPECT_EQ(dir_.ReadFile("store/flash.bin"), "new");
  EXPECT_EQ(dir_.ReadFile("store/next.bin"), "next");
  EXPECT_TRUE(std::filesystem::is_symlink(dir_.Path() / "latest.bin"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir_.Path() / "next.bin"));
  EXPECT_EQ(test_support::FolderEntries(dir_.Path() / "store"),
            (std::set<std::string>{"flash.bin", "next.bin"}));
}

// A FIFO (like a device) takes the bytes where it stands: a rename would put a plain file in its
// place. Without a reader it is refused at once rather than waited on.
TEST_F(PosixFilesTest, AFifoIsWrittenWhereItStands) {
  ASSERT_EQ(mkfifo("pipe", 0600), 0);
  EXPECT_FALSE(platform::CanWrite("pipe"));
  const platform::WriteOutcome unread = platform::ReplaceContents("pipe", AsBytes("dump"));
  EXPECT_EQ(unread.result, WriteResult::NotOpened);
  EXPECT_EQ(unread.reason, "No such device or address");

  const int reader = open("pipe", O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  EXPECT_TRUE(platform::CanWrite("pipe"));
  EXPECT_EQ(platform::ReplaceContents("pipe", AsBytes("dump")), WriteResult::Written);
  char received[8] = {};
  EXPECT_EQ(read(reader, received, sizeof received), 4);
  close(reader);
  EXPECT_EQ(std::string(received), "dump");
  EXPECT_TRUE(S_ISFIFO(StatusOf("pipe").st_mode));
  EXPECT_EQ(test_support::FolderEntries(dir_.Path()), std::set<std::string>{"pipe"});
}

// More than a pipe holds, read only once the writer has filled it: the write waits for the reader.
TEST_F(PosixFilesTest, AFifoWaitsForASlowReader) {
  ASSERT_EQ(mkfifo("pipe", 0600), 0);
  const std::string dump = Pattern(256 * 1024);
  const int reader = open("pipe", O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  // Held open until the write has returned, so that the reader sees its end only then.
  const int holder = open("pipe", O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  std::string received;
  std::thread drain([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    fcntl(reader, F_SETFL, fcntl(reader, F_GETFL) & ~O_NONBLOCK);
    char chunk[4096];
    for (ssize_t count; (count = read(reader, chunk, sizeof chunk)) > 0;) {
      received.append(chunk, static_cast<size_t>(count));
    }
  });
  const platform::WriteOutcome outcome = platform::ReplaceContents("pipe", AsBytes(dump));
  close(holder);
  drain.join();
  close(reader);
  EXPECT_EQ(outcome, WriteResult::Written) << outcome.reason;
  EXPECT_EQ(received, dump);
}

}  // namespace
