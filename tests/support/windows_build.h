#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/pseudo_terminal.h"
#include "support/programs.h"

namespace test_support {

// The Windows build of this tool, whose programs Linux tests run under Wine in the build's own
// prefix. Its folder comes from STBFLASH_WINDOWS_BUILD (scripts/test sets it after the cross
// build); without it the tests that need it are skipped.
class WindowsBuild {
 public:
  static std::optional<WindowsBuild> FromEnvironment();

  // Makes COMn of the prefix reach a Linux device. The prefix maps COMn once to a link of the
  // build's own, which is then pointed at each device: Wine reads its map of COM ports only
  // when its server starts, and restarting it for every device would cost a second each time.
  void UseComPort(int32_t comNumber, const std::filesystem::path& device) const;
  // Runs a program of the build (its path inside the build) under Wine, in the working
  // directory.
  Finished Run(const std::string& program, const std::vector<std::string>& args) const;
  // The same for a program that opens windows, which Wine makes only on a display: a virtual
  // one of its own.
  Finished RunWithWindows(const std::string& program, const std::vector<std::string>& args) const;

 private:
  explicit WindowsBuild(std::filesystem::path root) : root_(std::move(root)) {}

  std::filesystem::path WineRun() const { return root_ / "wine-run"; }
  void MapComPortToLink(int32_t comNumber, const std::filesystem::path& link) const;
  // Ends the prefix's Wine server and waits for it; the next program starts a new one.
  void StopServer() const;

  std::filesystem::path root_;
};

// A pseudo-terminal whose far end sends back every byte it gets, for as long as the object
// lives: a line that a serial driver's own tests can talk to.
class EchoingLine {
 public:
  EchoingLine();
  ~EchoingLine();
  EchoingLine(const EchoingLine&) = delete;
  EchoingLine& operator=(const EchoingLine&) = delete;

  const std::string& Device() const { return line_.SlavePath(); }

 private:
  void Echo();

  platform::PseudoTerminal line_;
  std::atomic<bool> stop_{false};
  std::thread echo_;
};

}  // namespace test_support
