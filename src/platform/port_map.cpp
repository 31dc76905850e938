#include "platform/port_map.h"

#include <charconv>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

namespace platform {
namespace {

constexpr std::string_view kComPrefix = "\\\\.\\COM";

std::mutex overridesMutex;
std::map<int32_t, std::string>& Overrides() {
  static std::map<int32_t, std::string> overrides;
  return overrides;
}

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

std::string ReadSettingsFile() {
  std::ifstream file(kSettingsFileName, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

}  // namespace

int32_t ComNumberFromName(std::string_view name) {
  if (!name.starts_with(kComPrefix)) {
    return 0;
  }
  const auto digits = name.substr(kComPrefix.size());
  int32_t number = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  if (error != std::errc() || end != digits.data() + digits.size() || number < 1) {
    return 0;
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
      if (value.empty()) {
        return std::nullopt;
      }
      return std::string(value);
    }
    at = settingsText.find(key, at + 1);
  }
  return std::nullopt;
}

void SetPortOverride(int32_t comNumber, std::string devicePath) {
  const std::lock_guard lock(overridesMutex);
  Overrides()[comNumber] = std::move(devicePath);
}

void ClearPortOverrides() {
  const std::lock_guard lock(overridesMutex);
  Overrides().clear();
}

std::string ResolveDevicePath(std::string_view name) {
  const int32_t number = ComNumberFromName(name);
  if (number == 0) {
    return std::string(name);
  }
  {
    const std::lock_guard lock(overridesMutex);
    const auto found = Overrides().find(number);
    if (found != Overrides().end()) {
      return found->second;
    }
  }
  if (auto mapped = FindPortMapping(ReadSettingsFile(), number)) {
    return *mapped;
  }
  return "/dev/ttyS" + std::to_string(number - 1);
}

}  // namespace platform
