#include "cli/system/port_options.h"

#include <array>
#include <string_view>
#include <utility>

#include "platform/port_map.h"

namespace cli {

std::optional<uint32_t> ParityCode(const std::string& name) {
  constexpr std::array<std::pair<std::string_view, uint32_t>, 5> kCodes = {
      {{"none", 0}, {"odd", 1}, {"even", 2}, {"mark", 3}, {"space", 4}}};
  for (const auto& [codeName, code] : kCodes) {
    if (codeName == name) {
      return code;
    }
  }
  return std::nullopt;
}

std::optional<platform::PortChoice> ChoosePort(const std::string& port, uint32_t baudRate,
                                               uint32_t parity,
                                               const UpgradeSettingsRecord& settings) {
  const platform::LineSettings line{.baudRate = baudRate, .parity = parity};
  std::optional<platform::PortChoice> choice;
  if (const std::optional<int32_t> number = platform::ComNumberOf(port)) {
    choice = ComPortChoice(settings, *number, line);
  } else if (port.find('/') != std::string::npos) {
    choice = platform::PortChoice{port, port, line};
  }
  if (choice) {
    choice->autoRate = baudRate == kAutoRate;
  }
  return choice;
}

}  // namespace cli
