#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Users name serial ports COM1 to COM32. On Linux a "[COMn]: <device>" line of setting.txt
// names the device COMn stands for; without one, COMn is the system's own device for that
// number. On Windows COMn is always the Windows port COMn.

// Windows numbers ports up to COM255, and USB adapters often get high numbers.
inline constexpr int32_t kHighestComNumber = 255;

// n for "COMn" (any case) with n from 1 to 255; nothing otherwise.
std::optional<int32_t> ComNumberOf(std::string_view port);

// The device mapped for COMn in a settings text: the value after "[COMn]:" to the end of its
// line, trimmed. Nothing when there is no such line or its value is empty.
std::optional<std::string> FindPortMapping(std::string_view settingsText, int32_t comNumber);

// The system's device for COMn (/dev/ttyS<n-1> on Linux, \\.\COMn on Windows).
std::string DefaultComDevice(int32_t comNumber);

// The device for COMn: on Linux its mapping in the settings text, else the system's default.
std::string ComDevice(std::string_view settingsText, int32_t comNumber);

}  // namespace platform
