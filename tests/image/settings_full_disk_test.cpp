// The settings file the wizard writes is replaced whole: a disk that fills up keeps the old one.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "image/settings.h"
#include "support/file_size_limit.h"
#include "support/temp_dir.h"

namespace {

// Less than any settings file: every write of one fails as on a full disk.
constexpr rlim_t kRoomOnDisk = 16;
// Its first bytes change with the choice, so that even the room left would show a rewrite.
constexpr const char* kOld =
    "[Verify]:0\n[TRANSFER_FORMAT2]:1\n[Include_Boot]:1\n[Chunk_Masked]:4FB0100,\n";

TEST(SaveVerifySetting, KeepsTheOldFileWhenTheDiskIsFull) {
  test_support::TempWorkDir dir;
  dir.WriteFile("setting.txt", kOld);
  bool saved = true;
  {
    const test_support::FileSizeLimit full(kRoomOnDisk);
    saved = SaveVerifySetting("setting.txt", true);
  }
  EXPECT_FALSE(saved);
  EXPECT_EQ(dir.ReadFile("setting.txt"), kOld);
  EXPECT_EQ(test_support::FolderEntries(dir.Path()), std::set<std::string>{"setting.txt"});
}

TEST(CreateDefaultSettings, LeavesNoFileWhenTheDiskIsFull) {
  test_support::TempWorkDir dir;
  const std::filesystem::path folder = dir.UserConfig() / "stbflash";
  bool created = true;
  {
    const test_support::FileSizeLimit full(kRoomOnDisk);
    created = CreateDefaultSettings((folder / "setting.txt").string());
  }
  EXPECT_FALSE(created);
  EXPECT_EQ(test_support::FolderEntries(folder), std::set<std::string>{});
  // Once there is room, the defaults are made as ever.
  EXPECT_TRUE(CreateDefaultSettings((folder / "setting.txt").string()));
  EXPECT_EQ(test_support::FolderEntries(folder), std::set<std::string>{"setting.txt"});
}

}  // namespace
