/*
 * Turns the numbered ports found on the system into rows of the wizard's COM list, and carries a
 * chosen row over to a rebuilt list by the device it opens. The two text functions format a row
 * for the view.
 */
#include "wizard/port_list.h"

#include <algorithm>

namespace {

PortListItem ItemFor(int32_t number, const std::vector<platform::NumberedPort>& ports) {
  const auto port = std::find_if(ports.begin(), ports.end(), [&](const auto& numbered) {
    return numbered.comNumber == number;
  });
  // A number that no present port has still gets a row, with an empty description.
  return {"COM" + std::to_string(number),
          port == ports.end() ? std::string() : platform::DeviceDescription(*port),
          platform::ComDeviceAmong(ports, number)};
}

}  // namespace

std::vector<PortListItem> PortListItems(const std::vector<platform::NumberedPort>& ports) {
  std::vector<PortListItem> items;
  for (int32_t number = 1; number <= kPortCount; ++number) {
    items.push_back(ItemFor(number, ports));
  }
  // Windows numbers USB adapters high, and a bench may have many.
  for (const platform::NumberedPort& port : ports) {
    // Ports numbered 1 to kPortCount already have rows, so only higher ones are added, in the
    // order ports lists them.
    if (port.comNumber > kPortCount) {
      items.push_back(ItemFor(port.comNumber, ports));
    }
  }
  return items;
}

int32_t FollowChoice(const std::vector<PortListItem>& before, int32_t chosen,
                     const std::vector<PortListItem>& after) {
  // An empty list has no position to give, and clamp below would get a high bound of -1, under its
  // low bound.
  if (after.empty()) {
    return 0;
  }
  if (chosen >= 0 && static_cast<size_t>(chosen) < before.size()) {
    const std::string& device = before[static_cast<size_t>(chosen)].device;
    const auto same = std::find_if(after.begin(), after.end(),
                                   [&](const PortListItem& item) { return item.device == device; });
    if (same != after.end()) {
      return static_cast<int32_t>(same - after.begin());
    }
  }
  // The device was not found, or chosen was out of range: chosen 40 in a list of 33 rows gives 32,
  // the last row, and -1 gives 0.
  return std::clamp<int32_t>(chosen, 0, static_cast<int32_t>(after.size()) - 1);
}

std::string PortListText(const PortListItem& item) {
  return item.description.empty() ? item.name : item.name + " \u2014 " + item.description;
}

std::string ChosenPortText(const PortListItem& item) {
  return item.description.empty() ? item.device : item.description;
}
