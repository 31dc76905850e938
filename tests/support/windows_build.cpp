#include "support/windows_build.h"

#include <cstdlib>
#include <stdexcept>

namespace test_support {

std::optional<WindowsBuild> WindowsBuild::FromEnvironment() {
  const char* folder = std::getenv("STBFLASH_WINDOWS_BUILD");
  if (folder == nullptr || *folder == '\0') {
    return std::nullopt;
  }
  return WindowsBuild(std::filesystem::absolute(folder));
}

void WindowsBuild::MapComPort(int32_t comNumber, const std::filesystem::path& device) const {
  const Finished added =
      RunProgram(WineRun(), {"reg", "add", "HKEY_LOCAL_MACHINE\\Software\\Wine\\Ports", "/v",
                             "COM" + std::to_string(comNumber), "/t", "REG_SZ", "/d",
                             std::filesystem::canonical(device).string(), "/f"});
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

}  // namespace test_support
