// Where setting.txt is looked for on Linux: the working directory, then the user's own folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "image/settings.h"
#include "support/temp_dir.h"

namespace {

constexpr const char* kValid = "[TRANSFER_FORMAT2]:1\n[Include_Boot]:1\n[Chunk_Masked]:\n";

// The working directory first, then the user's own folder; a broken file is not passed over.
TEST(FindSettings, TakesTheFirstFileThereAndStopsAtABrokenOne) {
  test_support::TempWorkDir dir;
  // The relative "setting.txt" comes first, then the user's config file, so the working directory
  // wins.
  const std::vector<std::string> places = SettingsPlaces();
  const std::string user = (dir.UserConfig() / "stbflash" / "setting.txt").string();
  ASSERT_EQ(places, (std::vector<std::string>{"setting.txt", user}));

  UpgradeSettingsRecord settings;
  SettingsSearch search = FindSettings(places, settings);
  // Neither place has a file: nothing was loaded and nothing was found.
  EXPECT_FALSE(search.loaded);
  EXPECT_FALSE(search.found);
  const std::string noFile = "Fail to Read setting.txt\n\nNo file in:\n  " +
                             (dir.Path() / "setting.txt").string() + "\n  " + user;
  // The failure text names the working-directory file by its full path; given a sample path, a
  // paragraph about copying the sample is added.
  EXPECT_EQ(SettingsFailureText(search), noFile);
  EXPECT_EQ(SettingsFailureText(search, "/usr/share/doc/stbflash/setting.txt"),
            noFile +
                "\n\nA sample came with stbflash; copy it to one of these places and edit it for "
                "your boxes:\n  /usr/share/doc/stbflash/setting.txt");
  EXPECT_EQ(DefaultSettingsPlace(search), user);
  // Only a search over the standard places offers a default place; a single place the user named
  // gets none.
  EXPECT_EQ(DefaultSettingsPlace(FindSettings({"family.txt"}, settings)), std::nullopt)
      << "a file the user named is not made up";

  ASSERT_TRUE(CreateDefaultSettings(user));
  search = FindSettings(places, settings);
  EXPECT_TRUE(search.loaded);
  EXPECT_EQ(settings.path, user);
  // The defaults made at the user place give version 32, no bootloader and no masked ids.
  EXPECT_EQ(settings.includeBootOption, 0) << "no bootloader offered by default";
  EXPECT_EQ(settings.maskedCount, 0);
  EXPECT_EQ(TransferFormatVersion(settings), 32u);
  // BesideSettings puts a file in the folder of the loaded settings.
  EXPECT_EQ(BesideSettings(settings, "ErrorInfo.log"),
            (dir.UserConfig() / "stbflash" / "ErrorInfo.log").string());

  // A valid working-directory file now comes before the user file, and files beside it are bare
  // names in the working directory.
  dir.WriteFile("setting.txt", kValid);
  search = FindSettings(places, settings);
  EXPECT_TRUE(search.loaded);
  EXPECT_EQ(settings.path, "setting.txt");
  EXPECT_EQ(BesideSettings(settings, "ErrorInfo.log"), "ErrorInfo.log");

  dir.WriteFile("setting.txt", "[TRANSFER_FORMAT2]:2\n");
  search = FindSettings(places, settings);
  EXPECT_FALSE(search.loaded);
  // A broken first file is found but not loaded, and the search stops there rather than falling
  // back to the user file.
  EXPECT_TRUE(search.found);
  EXPECT_EQ(SettingsFailureText(search, "sample.txt"),
            "Fail to Read setting.txt\n\nNot a valid settings file:\n  " +
                (dir.Path() / "setting.txt").string());
  EXPECT_EQ(DefaultSettingsPlace(search), std::nullopt) << "a broken file is the user's to mend";
}

TEST(UserSettingsPath, FollowsXdgConfigHomeElseHome) {
  test_support::TempWorkDir dir;
  const char* home = std::getenv("HOME");
  const std::string savedHome = home == nullptr ? "" : home;
  // HOME is fixed so the expected paths do not depend on the machine.
  setenv("HOME", "/home/someone", 1);
  const struct {
    const char* xdg;  // nullptr: unset
    std::optional<std::string> path;
  } kCases[] = {
      {"/cfg", "/cfg/stbflash/setting.txt"},
      {nullptr, "/home/someone/.config/stbflash/setting.txt"},
      // Relative values do not count.
      {"cfg", "/home/someone/.config/stbflash/setting.txt"},
      {"", "/home/someone/.config/stbflash/setting.txt"},
  };
  for (const auto& [xdg, path] : kCases) {
    SCOPED_TRACE(xdg == nullptr ? "unset" : xdg);
    if (xdg == nullptr) {
      unsetenv("XDG_CONFIG_HOME");
    } else {
      setenv("XDG_CONFIG_HOME", xdg, 1);
    }
    EXPECT_EQ(UserSettingsPath(), path);
  }
  unsetenv("XDG_CONFIG_HOME");
  unsetenv("HOME");
  // With neither variable set there is no user place, so only the working directory is searched.
  EXPECT_EQ(UserSettingsPath(), std::nullopt);
  EXPECT_EQ(SettingsPlaces(), std::vector<std::string>{"setting.txt"});
  setenv("HOME", savedHome.c_str(), 1);
}

}  // namespace
