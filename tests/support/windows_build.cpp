#include "support/windows_build.h"

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace test_support {

std::optional<WindowsBuild> WindowsBuild::FromEnvironment() {
  const char* folder = std::getenv("STBFLASH_WINDOWS_BUILD");
  if (folder == nullptr || *folder == '\0') {
    return std::nullopt;
  }
  return WindowsBuild(std::filesystem::absolute(folder));
}

void WindowsBuild::UseComPort(int32_t comNumber, const std::filesystem::path& device) const {
  const std::string port = "com" + std::to_string(comNumber);
  const std::filesystem::path link = root_ / ("wine-" + port);
  // Left beside the prefix once the prefix maps the port; goes with the build folder.
  const std::filesystem::path mapped = root_ / ("wine-" + port + ".mapped");
  std::filesystem::remove(link);
  std::filesystem::create_symlink(std::filesystem::canonical(device), link);
  if (!std::filesystem::exists(mapped)) {
    MapComPortToLink(comNumber, link);
    std::ofstream(mapped) << link.string() << "\n";
  }
}

void WindowsBuild::MapComPortToLink(int32_t comNumber, const std::filesystem::path& link) const {
  const Finished added = RunProgram(
      WineRun(), {"reg", "add", "HKEY_LOCAL_MACHINE\\Software\\Wine\\Ports", "/v",
                  "COM" + std::to_string(comNumber), "/t", "REG_SZ", "/d", link.string(), "/f"});
  const Finished stopped = RunProgram(WineRun(), {"wineserver", "-k"});
  const Finished waited = RunProgram(WineRun(), {"wineserver", "-w"});
  if (added.status != 0 || waited.status != 0) {
    throw std::runtime_error("could not map COM" + std::to_string(comNumber) + ": " + added.err +
                             stopped.err + waited.err);
  }
}

Finished WindowsBuild::Run(const std::string& program, const std::vector<std::string>& args) const {
  std::vector<std::string> words{(root_ / program).string()};
  words.insert(words.end(), args.begin(), args.end());
  return RunProgram(WineRun(), words);
}

Finished WindowsBuild::RunWithWindows(const std::string& program,
                                      const std::vector<std::string>& args) const {
  // The server is new for the run and gone after it: no program of the prefix meets a desktop
  // whose display has gone, and the mapped COM ports are read again as the server starts.
  StopServer();
  std::vector<std::string> words{"-a", "-s", "-screen 0 1280x800x24", WineRun().string(),
                                 (root_ / program).string()};
  words.insert(words.end(), args.begin(), args.end());
  Finished run = RunProgram("/usr/bin/xvfb-run", words);
  StopServer();
  return run;
}

void WindowsBuild::StopServer() const {
  RunProgram(WineRun(), {"wineserver", "-k"});
  RunProgram(WineRun(), {"wineserver", "-w"});
}

EchoingLine::EchoingLine() : echo_([this] { Echo(); }) {}

EchoingLine::~EchoingLine() {
  stop_.store(true);
  echo_.join();
}

void EchoingLine::Echo() {
  constexpr int kCheckMs = 10;
  while (!stop_.load()) {
    pollfd entry{line_.MasterFd(), POLLIN, 0};
    if (poll(&entry, 1, kCheckMs) <= 0) {
      continue;
    }
    // With no program on the other side the master reports a hang-up at once: wait for one.
    if ((entry.revents & POLLIN) == 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(kCheckMs));
      continue;
    }
    uint8_t bytes[4096];
    const ssize_t count = read(line_.MasterFd(), bytes, sizeof bytes);
    for (ssize_t sent = 0; count > 0 && sent < count;) {
      const ssize_t written = write(line_.MasterFd(), bytes + sent, size_t(count - sent));
      if (written <= 0) {
        break;
      }
      sent += written;
    }
  }
}

}  // namespace test_support
