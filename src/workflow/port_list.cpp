/*
 * Builds the wizard's fixed COM1–COM32 list from the numbered ports found now.
 */
#include "workflow/port_list.h"

#include <algorithm>

std::vector<platform::NumberedPort> PresentPorts(const UpgradeSettingsRecord& settings) {
  return platform::NumberPorts(settings.text, platform::ListSerialDevices());
}

std::vector<PortListItem> PortListItems(const std::vector<platform::NumberedPort>& ports) {
  std::vector<PortListItem> items;
  // Every number gets an item even when nothing bears it; e.g. with only COM3 present, 32 items
  // come back and 31 have an empty description.
  for (int32_t number = 1; number <= kPortCount; ++number) {
    const auto port = std::find_if(ports.begin(), ports.end(), [&](const auto& numbered) {
      return numbered.comNumber == number;
    });
    items.push_back({"COM" + std::to_string(number),
                     port == ports.end() ? std::string() : platform::DeviceDescription(*port),
                     platform::ComDeviceAmong(ports, number)});
  }
  return items;
}

std::string PortListText(const PortListItem& item) {
  // The description's absence decides the form: "COM3" alone, or "COM3 — description".
  return item.description.empty() ? item.name : item.name + " \u2014 " + item.description;
}
