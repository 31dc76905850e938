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
  const bool autoRate = baudRate == kAutoRate;
  // Auto rate opens the port with the settings it finds; whatever opens the line before that
  // (the doctor, a plain open) opens it at the default rate.
  const platform::LineSettings line{
      .baudRate = autoRate ? platform::LineSettings{}.baudRate : baudRate, .parity = parity};
  std::optional<platform::PortChoice> choice;
  if (const std::optional<int32_t> number = platform::ComNumberOf(port)) {
    choice = ComPortChoice(settings, *number, line);
  } else if (port.find('/') != std::string::npos) {
    choice = platform::PortChoice{port, port, line};
  }
  if (choice) {
    choice->autoRate = autoRate;
  }
  return choice;
}

}  // namespace cli
