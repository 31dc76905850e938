#pragma once

#include <filesystem>
#include <string>

namespace test_support {

// A fresh directory that becomes the working directory for the object's lifetime, so that
// setting.txt and ErrorInfo.log of one test never meet another's.
class TempWorkDir {
 public:
  TempWorkDir();
  ~TempWorkDir();
  TempWorkDir(const TempWorkDir&) = delete;
  TempWorkDir& operator=(const TempWorkDir&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  void WriteFile(const std::string& name, const std::string& content) const;
  std::string ReadFile(const std::string& name) const;

 private:
  std::filesystem::path previous_;
  std::filesystem::path path_;
};

}  // namespace test_support
