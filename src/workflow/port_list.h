#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image/settings.h"
#include "platform/serial_devices.h"

// The wizard's port list: COM1 to COM32.
inline constexpr int32_t kPortCount = 32;

// The COM numbers that name something now: setting.txt's "[COMn]:" lines and the serial
// devices present, numbered the same way on every run.
std::vector<platform::NumberedPort> PresentPorts(const UpgradeSettingsRecord& settings);

// One item of the port list.
struct PortListItem {
  std::string name;         // "COM3"
  std::string description;  // "FT232R USB UART (/dev/ttyUSB0)"; empty when nothing is there
  std::string device;       // what the port opens
};

// How the open list shows an item: "COM3 — FT232R USB UART (/dev/ttyUSB0)", or its name alone.
std::string PortListText(const PortListItem& item);

// The port list's items, COM1 first, for these numbered ports.
std::vector<PortListItem> PortListItems(const std::vector<platform::NumberedPort>& ports);
