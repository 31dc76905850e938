// The serial devices present, as udev knows them.
#include <libudev.h>

#include <memory>

#include "platform/serial_devices.h"

namespace platform {
namespace {

// Overload resolution picks the matching unref, so a UdevPointer of any of the three kinds drops
// the reference its udev_*_new call returned.
struct UdevDeleter {
  void operator()(udev* context) const { udev_unref(context); }
  void operator()(udev_enumerate* enumeration) const { udev_enumerate_unref(enumeration); }
  void operator()(udev_device* device) const { udev_device_unref(device); }
};
template <typename T>
using UdevPointer = std::unique_ptr<T, UdevDeleter>;

// udev returns nullptr for an absent property or attribute; that becomes an empty string instead
// of building a std::string from null.
std::string Text(const char* value) {
  return value == nullptr ? std::string() : std::string(value);
}

// Every symlink name udev holds for the device node, in udev's list order; empty when there is
// none.
std::vector<std::string> Links(udev_device* device) {
  std::vector<std::string> links;
  for (udev_list_entry* entry = udev_device_get_devlinks_list_entry(device); entry != nullptr;
       entry = udev_list_entry_get_next(entry)) {
    links.push_back(Text(udev_list_entry_get_name(entry)));
  }
  return links;
}

// The driver of the first device above the tty that has one (the tty itself has none), past
// the serial core's own layers, whose drivers say nothing of the hardware.
std::string Driver(udev_device* tty) {
  for (udev_device* device = udev_device_get_parent(tty); device != nullptr;
       device = udev_device_get_parent(device)) {
    const std::string subsystem = Text(udev_device_get_subsystem(device));
    // A serial-base layer is passed over even when a driver is bound to it, so the walk goes on to
    // the hardware above; an empty result means no ancestor has a driver.
    if (const char* driver = udev_device_get_driver(device); driver && subsystem != "serial-base") {
      return driver;
    }
  }
  return {};
}

// Parents belong to their child: they are not unreferenced here.
std::map<std::string, std::string> UsbAttributes(udev_device* tty) {
  std::map<std::string, std::string> attributes;
  // The closest ancestor that is a whole USB device; nullptr for a tty not on USB, which leaves
  // the map empty.
  udev_device* usb = udev_device_get_parent_with_subsystem_devtype(tty, "usb", "usb_device");
  if (usb == nullptr) {
    return attributes;
  }
  // Once a USB parent is found, all three keys are present, each empty when the device lacks that
  // attribute.
  for (const char* name : {"manufacturer", "product", "serial"}) {
    attributes[name] = Text(udev_device_get_sysattr_value(usb, name));
  }
  return attributes;
}

DeviceRecord Record(udev_device* tty) {
  return {.node = Text(udev_device_get_devnode(tty)),
          .links = Links(tty),
          .driver = Driver(tty),
          .uartType = Text(udev_device_get_sysattr_value(tty, "type")),
          .usb = UsbAttributes(tty)};
}

}  // namespace

std::vector<SerialDevice> ListSerialDevices() {
  std::vector<SerialDevice> devices;
  // Any udev failure returns an empty list, the same as finding no serial devices.
  const UdevPointer<udev> context(udev_new());
  if (!context) {
    return devices;
  }
  const UdevPointer<udev_enumerate> enumeration(udev_enumerate_new(context.get()));
  if (!enumeration || udev_enumerate_add_match_subsystem(enumeration.get(), "tty") < 0 ||
      udev_enumerate_scan_devices(enumeration.get()) < 0) {
    return devices;
  }
  // Every tty is enumerated, virtual consoles included; SerialDeviceFromRecord decides which
  // become devices, and a tty whose sysfs path no longer resolves is skipped.
  for (udev_list_entry* entry = udev_enumerate_get_list_entry(enumeration.get()); entry != nullptr;
       entry = udev_list_entry_get_next(entry)) {
    const UdevPointer<udev_device> tty(
        udev_device_new_from_syspath(context.get(), udev_list_entry_get_name(entry)));
    if (!tty) {
      continue;
    }
    if (std::optional<SerialDevice> device = SerialDeviceFromRecord(Record(tty.get()))) {
      devices.push_back(std::move(*device));
    }
  }
  return devices;
}

}  // namespace platform
