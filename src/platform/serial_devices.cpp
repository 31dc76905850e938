#include "platform/serial_devices.h"

#include <algorithm>
#include <filesystem>
#include <set>

#include "platform/files.h"
#include "platform/port_map.h"

namespace platform {
namespace {

constexpr std::string_view kStableFolder = "/dev/serial/by-id/";
constexpr std::string_view kOnBoardPrefix = "/dev/ttyS";

std::string StableName(const DeviceRecord& record) {
  for (const std::string& link : record.links) {
    if (link.starts_with(kStableFolder)) {
      return link;
    }
  }
  return {};
}

// n for /dev/ttyS<n-1>, the number users of the port have always called it by.
std::optional<int32_t> OnBoardComNumber(std::string_view node) {
  if (!node.starts_with(kOnBoardPrefix)) {
    return std::nullopt;
  }
  const std::string_view digits = node.substr(kOnBoardPrefix.size());
  if (digits.empty() || digits.size() > 3 ||
      !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  const int32_t number = std::stoi(std::string(digits)) + 1;
  return number <= kHighestComNumber ? std::optional(number) : std::nullopt;
}

std::string UsbAttribute(const DeviceRecord& record, const std::string& name) {
  const auto found = record.usb.find(name);
  return found == record.usb.end() ? std::string() : found->second;
}

// The name by which numbering orders devices and by which a job opens an automatic port.
const std::string& LastingName(const SerialDevice& device) {
  return device.stableName.empty() ? device.path : device.stableName;
}

bool Names(const std::string& deviceName, const SerialDevice& device) {
  return deviceName == device.path ||
         (!device.stableName.empty() && deviceName == device.stableName);
}

}  // namespace

std::optional<SerialDevice> SerialDeviceFromRecord(const DeviceRecord& record) {
  // A tty without a device behind it is a console or a pseudo-terminal; an on-board UART slot
  // of type 0 has no UART in it.
  if (record.node.empty() || record.driver.empty() || record.uartType == "0") {
    return std::nullopt;
  }
  SerialDevice device{.path = record.node,
                      .stableName = StableName(record),
                      .vendor = UsbAttribute(record, "manufacturer"),
                      .product = UsbAttribute(record, "product"),
                      .serialNumber = UsbAttribute(record, "serial"),
                      .driver = record.driver,
                      .ownComNumber = OnBoardComNumber(record.node)};
  return device;
}

std::vector<NumberedPort> NumberPorts(std::string_view settingsText,
                                      const std::vector<SerialDevice>& devices) {
  std::vector<NumberedPort> ports;
  std::set<int32_t> taken;
  std::set<size_t> placed;  // indexes of the devices that have a number
  const auto FoundFor = [&](const std::string& deviceName) -> std::optional<SerialDevice> {
    for (size_t index = 0; index < devices.size(); ++index) {
      if (Names(deviceName, devices[index])) {
        placed.insert(index);
        return devices[index];
      }
    }
    return std::nullopt;
  };
  for (int32_t number = 1; number <= kHighestComNumber; ++number) {
    if (const std::optional<std::string> mapped = FindPortMapping(settingsText, number)) {
      ports.push_back({number, *mapped, FoundFor(*mapped), true});
      taken.insert(number);
    }
  }
  // A device with a number of its own is known by no other: where a settings line took that
  // number, the device is reached only through a line that names it.
  std::vector<const SerialDevice*> rest;
  for (size_t index = 0; index < devices.size(); ++index) {
    const std::optional<int32_t> own = devices[index].ownComNumber;
    if (placed.contains(index)) {
      continue;
    }
    if (!own) {
      rest.push_back(&devices[index]);
    } else if (taken.insert(*own).second) {
      ports.push_back({*own, DefaultComDevice(*own), devices[index], false});
    }
  }
  std::sort(rest.begin(), rest.end(), [](const SerialDevice* left, const SerialDevice* right) {
    return LastingName(*left) < LastingName(*right);
  });
  int32_t next = 1;
  for (const SerialDevice* device : rest) {
    while (taken.contains(next)) {
      ++next;
    }
    if (next > kHighestComNumber) {
      break;
    }
    ports.push_back({next, LastingName(*device), *device, false});
    taken.insert(next);
  }
  std::sort(ports.begin(), ports.end(), [](const NumberedPort& left, const NumberedPort& right) {
    return left.comNumber < right.comNumber;
  });
  return ports;
}

std::string ComDeviceAmong(const std::vector<NumberedPort>& ports, int32_t comNumber) {
  for (const NumberedPort& port : ports) {
    if (port.comNumber == comNumber) {
      return port.device;
    }
  }
  return DefaultComDevice(comNumber);
}

namespace {

// The device a name opens: absolute, with its links followed as far as the path stands and the
// rest normalised ("x/../a" is "a"); the name itself when the system can not say.
std::string Resolved(const std::string& name) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(FilePath(name), error);
  if (error) {
    return name;
  }
  const std::filesystem::path resolved = std::filesystem::weakly_canonical(absolute, error);
  return error ? name : resolved.string();
}

}  // namespace

std::string AdapterIdentityAmong(const std::string& device,
                                 const std::vector<SerialDevice>& devices) {
  // The device a name opens: its own name, its stable name, or a link to it.
  const std::string resolved = Resolved(device);
  const auto present = std::find_if(devices.begin(), devices.end(), [&](const SerialDevice& d) {
    return Names(device, d) || resolved == Resolved(d.path);
  });
  if (present != devices.end() && !present->stableName.empty()) {
    return present->stableName;
  }
  return resolved;
}

std::string AdapterIdentity(const std::string& device) {
  return AdapterIdentityAmong(device, ListSerialDevices());
}

std::string DeviceDescription(const NumberedPort& port) {
  if (!port.found) {
    return port.device;
  }
  std::string name = port.found->product;
  if (name.empty()) {
    name = port.found->driver;
  }
  if (name.empty()) {
    return port.found->path;
  }
  return name.append(" (").append(port.found->path).append(")");
}

}  // namespace platform
