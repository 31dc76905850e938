#include "workflow/port_list.h"

#include <algorithm>

std::vector<platform::NumberedPort> PresentPorts(const UpgradeSettingsRecord& settings) {
  return platform::NumberPorts(settings.text, platform::ListSerialDevices());
}

std::vector<PortListItem> PortListItems(const std::vector<platform::NumberedPort>& ports) {
  std::vector<PortListItem> items;
  for (int32_t number = 1; number <= kPortCount; ++number) {
    std::string text = "COM" + std::to_string(number);
    const auto port = std::find_if(ports.begin(), ports.end(), [&](const auto& numbered) {
      return numbered.comNumber == number;
    });
    if (port != ports.end()) {
      text.append(" \u2014 ").append(platform::DeviceDescription(*port));
    }
    items.push_back({std::move(text), platform::ComDeviceAmong(ports, number)});
  }
  return items;
}
