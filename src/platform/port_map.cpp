/*
 * Reads serial port names of the form COMn and looks up "[COMn]:" lines in a settings text. A key
 * counts only where nothing but blanks stands before it on its line.
 */
#include "platform/port_map.h"

#include <charconv>

namespace platform {
namespace {

std::string_view Trim(std::string_view text) {
  constexpr std::string_view kBlanks = " \t\r\n";
  const auto first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) {
    return {};
  }
  const auto last = text.find_last_not_of(kBlanks);
  return text.substr(first, last - first + 1);
}

bool OnlyBlanksBeforeOnItsLine(std::string_view text, size_t at) {
  const auto lineEnd = text.substr(0, at).find_last_of("\r\n");
  const size_t lineStart = lineEnd == std::string_view::npos ? 0 : lineEnd + 1;
  return Trim(text.substr(lineStart, at - lineStart)).empty();
}

}  // namespace

std::optional<int32_t> ComNumberOf(std::string_view port) {
  // Needs "COM" or "com" and at least one more character.
  if (port.size() < 4 || (port.substr(0, 3) != "COM" && port.substr(0, 3) != "com")) {
    return std::nullopt;
  }
  int32_t number = 0;
  const std::string_view digits = port.substr(3);
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  // Rejects "COM3x" (the digits stop early), "COM0", "COM-1" and "COM256".
  if (error != std::errc() || end != digits.data() + digits.size() || number < 1 ||
      number > kHighestComNumber) {
    return std::nullopt;
  }
  return number;
}

std::optional<std::string> FindPortMapping(std::string_view settingsText, int32_t comNumber) {
  const std::string key = "[COM" + std::to_string(comNumber) + "]:";
  auto at = settingsText.find(key);
  while (at != std::string_view::npos) {
    if (OnlyBlanksBeforeOnItsLine(settingsText, at)) {
      auto value = settingsText.substr(at + key.size());
      value = value.substr(0, value.find_first_of("\r\n"));
      value = Trim(value);
      // The first line that counts decides: an empty value there gives nothing, and later lines
      // are not tried.
      if (value.empty()) {
        return std::nullopt;
      }
      return std::string(value);
    }
    // Searches again one past this match, so that a key with other text before it on its line,
    // such as "x[COM1]:", is passed over.
    at = settingsText.find(key, at + 1);
  }
  return std::nullopt;
}

}  // namespace platform
