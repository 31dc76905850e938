// The serial ports present, as Windows lists them in its device map.
#include <windows.h>

#include <array>
#include <optional>

#include "platform/port_map.h"
#include "platform/serial_devices.h"
#include "platform/win32_system.h"

namespace platform {
std::vector<SerialDevice> ListSerialDevices() {
  std::vector<SerialDevice> devices;
  HKEY map = nullptr;
  // The SERIALCOMM key maps each port's kernel device name to its COM name; when it does not open,
  // the list is empty.
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &map) !=
      ERROR_SUCCESS) {
    return devices;
  }
  // Each value: the kernel's device name, holding the port's COM name.
  std::array<wchar_t, 256> kernelName{};
  std::array<wchar_t, 32> comName{};
  for (DWORD index = 0;; ++index) {
    DWORD kernelLength = static_cast<DWORD>(kernelName.size());
    // Both lengths are reset each pass, and one wchar_t is held back from a zeroed buffer, so a
    // value stored without its terminator still ends in a null.
    DWORD comBytes = static_cast<DWORD>(comName.size() * sizeof(wchar_t)) - sizeof(wchar_t);
    DWORD type = 0;
    comName.fill(L'\0');
    const LONG status = RegEnumValueW(map, index, kernelName.data(), &kernelLength, nullptr, &type,
                                      reinterpret_cast<BYTE*>(comName.data()), &comBytes);
    // Enumeration runs by index until the registry has no more values; a value that fails or is
    // not a string is skipped, not taken as the end.
    if (status == ERROR_NO_MORE_ITEMS) {
      break;
    }
    if (status != ERROR_SUCCESS || type != REG_SZ) {
      continue;
    }
    const std::string name = Utf8FromWide(comName.data());
    // Only names ComNumberOf accepts become devices, with the kernel device name as their driver.
    if (const std::optional<int32_t> number = ComNumberOf(name)) {
      devices.push_back({.path = name,
                         .driver = Utf8FromWide(std::wstring_view(kernelName.data(), kernelLength)),
                         .ownComNumber = number});
    }
  }
  RegCloseKey(map);
  return devices;
}

}  // namespace platform
