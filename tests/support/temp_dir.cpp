/*
 * Creates a fresh, randomly named folder under the system temporary directory, makes it the
 * working directory, and points the user configuration and state variables at its "user-config"
 * and "user-state" subfolders. The destructor restores the variables and the working directory,
 * then deletes the folder. WriteFile and ReadFile resolve names against that folder rather than
 * the current directory.
 */
#include "support/temp_dir.h"

#include <cstdlib>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <stdexcept>

namespace test_support {
namespace {

#ifdef _WIN32
constexpr const char* kUserConfigVariable = "APPDATA";
constexpr const char* kUserStateVariable = "LOCALAPPDATA";
#else
constexpr const char* kUserConfigVariable = "XDG_CONFIG_HOME";
constexpr const char* kUserStateVariable = "XDG_STATE_HOME";
#endif

// A missing value removes the variable; on Windows this is done by passing an empty value, which
// _putenv_s treats as removal.
void SetVariable(const char* name, const std::optional<std::string>& value) {
#ifdef _WIN32
  _putenv_s(name, value ? value->c_str() : "");
#else
  if (value) {
    setenv(name, value->c_str(), 1);
  } else {
    unsetenv(name);
  }
#endif
}

// An unset variable gives nullopt, so the destructor removes it again instead of leaving it set to
// an empty string.
std::optional<std::string> Variable(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::nullopt : std::optional<std::string>(value);
}

}  // namespace

TempWorkDir::TempWorkDir() : previous_(std::filesystem::current_path()) {
  std::random_device seed;
  std::mt19937_64 random(seed());
  // create_directory returns false for a name that already exists, so a collision only costs
  // another attempt; after 100 failures the constructor throws.
  for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
    const auto candidate =
        std::filesystem::temp_directory_path() / ("stbflash-test-" + std::to_string(random()));
    if (std::filesystem::create_directory(candidate)) {
      path_ = candidate;
    }
  }
  if (path_.empty()) {
    throw std::runtime_error("no fresh temporary folder");
  }
  // A throw before this point leaves the working directory and both variables untouched.
  std::filesystem::current_path(path_);
  // A developer's own setting.txt must never take part in a test, nor what the tool remembers
  // between runs leak from one test into another.
  previousUserConfig_ = Variable(kUserConfigVariable);
  SetVariable(kUserConfigVariable, UserConfig().string());
  previousUserState_ = Variable(kUserStateVariable);
  SetVariable(kUserStateVariable, UserState().string());
}

TempWorkDir::~TempWorkDir() {
  SetVariable(kUserStateVariable, previousUserState_);
  SetVariable(kUserConfigVariable, previousUserConfig_);
  // The working directory moves out of the folder before the folder is removed, and a failed
  // removal is swallowed instead of thrown.
  std::filesystem::current_path(previous_);
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void TempWorkDir::WriteFile(const std::string& name, const std::string& content) const {
  std::ofstream(path_ / name, std::ios::binary) << content;
}

std::string TempWorkDir::ReadFile(const std::string& name) const {
  std::ifstream file(path_ / name, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// Gives bare file names, sorted; a missing folder makes the directory_iterator constructor throw.
std::set<std::string> FolderEntries(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

}  // namespace test_support
