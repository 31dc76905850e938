#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/serial_devices.h"

// The wizard's port list: COM1 to COM32.
inline constexpr int32_t kPortCount = 32;

// One item of the port list.
struct PortListItem {
  std::string name;         // "COM3"
  std::string description;  // "FT232R USB UART (/dev/ttyUSB0)"; empty when nothing is there
  std::string device;       // what the port opens
};

// How the open list shows an item: "COM3 — FT232R USB UART (/dev/ttyUSB0)", or its name alone.
std::string PortListText(const PortListItem& item);
// What stands beside the lists for the chosen item: its description, else what it opens.
std::string ChosenPortText(const PortListItem& item);

// The port list's items for these numbered ports: COM1 to COM32, then every port present above
// them, in number order.
std::vector<PortListItem> PortListItems(const std::vector<platform::NumberedPort>& ports);

// The item of a refilled list that stands for the chosen item of the list before it: the one
// that opens the same device, so that a choice follows its adapter when others come or go and
// the numbers move; else the same position (the adapter went), within the list.
int32_t FollowChoice(const std::vector<PortListItem>& before, int32_t chosen,
                     const std::vector<PortListItem>& after);
