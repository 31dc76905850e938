#pragma once

#include <filesystem>
#include <optional>
#include <set>
#include <string>

namespace test_support {

// A fresh directory that becomes the working directory for the object's lifetime, so that
// setting.txt and ErrorInfo.log of one test never meet another's. The user's configuration
// folder ($XDG_CONFIG_HOME, %APPDATA% on Windows) is its "user-config" folder meanwhile, and the
// user's state folder ($XDG_STATE_HOME, %LOCALAPPDATA% on Windows) its "user-state" folder, made
// by no one.
class TempWorkDir {
 public:
  TempWorkDir();
  ~TempWorkDir();
  TempWorkDir(const TempWorkDir&) = delete;
  TempWorkDir& operator=(const TempWorkDir&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  std::filesystem::path UserConfig() const { return path_ / "user-config"; }
  std::filesystem::path UserState() const { return path_ / "user-state"; }
  void WriteFile(const std::string& name, const std::string& content) const;
  std::string ReadFile(const std::string& name) const;

 private:
  std::filesystem::path previous_;
  std::filesystem::path path_;
  std::optional<std::string> previousUserConfig_;
  std::optional<std::string> previousUserState_;
};

// The names in a folder: a file left behind (a temporary, a piece of a failed write) shows here.
std::set<std::string> FolderEntries(const std::filesystem::path& folder);

}  // namespace test_support
