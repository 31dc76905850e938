#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The serial layer names ports the way the bootloader tools always did, "\\.\COMn".
// On this system a COM number stands for a device path: a "[COMn]: <device path>" line in
// setting.txt (working directory) maps it, otherwise COMn is /dev/ttyS<n-1>. A run can also
// name the device for a COM number directly (an override), which beats the file.

// n for "\\.\COMn" with n from 1 on; 0 for any other name.
int32_t ComNumberFromName(std::string_view name);

// The path mapped for COMn in a settings text: the value after "[COMn]:" to the end of its
// line, trimmed. Nothing when there is no such line or its value is empty.
std::optional<std::string> FindPortMapping(std::string_view settingsText, int32_t comNumber);

// The device path for a port name ("\\.\COMn"); any other name is taken as a path.
std::string ResolveDevicePath(std::string_view name);

void SetPortOverride(int32_t comNumber, std::string devicePath);
void ClearPortOverrides();

// The settings file whose "[COMn]:" lines are read; "setting.txt" unless changed.
inline constexpr const char* kSettingsFileName = "setting.txt";

}  // namespace platform
