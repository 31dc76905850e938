#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/programs.h"

namespace test_support {

// The Windows build of this tool, whose programs Linux tests run under Wine in the build's own
// prefix. Its folder comes from STBFLASH_WINDOWS_BUILD (scripts/test sets it after the cross
// build); without it the tests that need it are skipped.
class WindowsBuild {
 public:
  static std::optional<WindowsBuild> FromEnvironment();

  // Maps COMn of the prefix to a Linux device. Wine reads the map when its server starts, so
  // the server is stopped; the next program starts it again.
  void MapComPort(int32_t comNumber, const std::filesystem::path& device) const;
  // Runs a program of the build (its path inside the build) under Wine, in the working
  // directory.
  Finished Run(const std::string& program, const std::vector<std::string>& args) const;

 private:
  explicit WindowsBuild(std::filesystem::path root) : root_(std::move(root)) {}

  std::filesystem::path WineRun() const { return root_ / "wine-run"; }

  std::filesystem::path root_;
};

}  // namespace test_support
