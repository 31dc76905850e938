/*
 * Turns the command line's port, rate and parity into the port a run opens: a COM name is resolved
 * by number through the settings record, a name holding '/' is its own device, and ParityCode maps
 * parity names to serial codes.
 */
#include "port_options.h"

#include <array>
#include <charconv>
#include <string_view>
#include <utility>

namespace cli {
namespace {

// Windows numbers ports up to COM255, and USB adapters often get high numbers.
constexpr int32_t kHighestComNumber = 255;

// n for "COMn" (any case) with n from 1 to 255; nothing otherwise.
std::optional<int32_t> ComNumber(std::string_view port) {
  // Only "COM" or "com" match, not "Com3"; the size check leaves at least one character for
  // digits.
  if (port.size() < 4 || (port.substr(0, 3) != "COM" && port.substr(0, 3) != "com")) {
    return std::nullopt;
  }
  int32_t number = 0;
  const std::string_view digits = port.substr(3);
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  // Every character must be a digit of the number, so "COM3x" fails, and "COM0" or "COM256" fall
  // outside 1..255.
  if (error != std::errc() || end != digits.data() + digits.size() || number < 1 ||
      number > kHighestComNumber) {
    return std::nullopt;
  }
  return number;
}

}  // namespace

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
  if (const std::optional<int32_t> number = ComNumber(port)) {
    return ComPortChoice(settings, *number, line);
  }
  // Reached only when the COM check fails, so a path such as /dev/ttyUSB0 is used for both names.
  if (port.find('/') != std::string::npos) {
    return platform::PortChoice{port, port, line};
  }
  return std::nullopt;
}

}  // namespace cli
