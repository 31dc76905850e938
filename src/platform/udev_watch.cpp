/*
 * Watches udev's netlink feed for tty devices so a caller learns when serial ports appear or
 * vanish: it waits on Descriptor, then calls TakeChanges to drain the waiting notices. The Monitor
 * owns the udev context and monitor for the watch's lifetime; when a setup step fails, monitor
 * stays null, Descriptor returns -1 and TakeChanges reports no change.
 */
#include <libudev.h>

#include <string_view>

#include "platform/device_watch.h"

namespace platform {

struct SerialDeviceWatch::Monitor {
  udev* context = udev_new();
  udev_monitor* monitor = nullptr;

  Monitor() {
    if (context == nullptr) {
      return;
    }
    monitor = udev_monitor_new_from_netlink(context, "udev");
    if (monitor != nullptr &&
        (udev_monitor_filter_add_match_subsystem_devtype(monitor, "tty", nullptr) < 0 ||
         udev_monitor_enable_receiving(monitor) < 0)) {
      // udev_monitor_unref returns nullptr, so this releases the half-set-up monitor and clears
      // the member in one step.
      monitor = udev_monitor_unref(monitor);
    }
  }
  ~Monitor() {
    udev_monitor_unref(monitor);
    udev_unref(context);
  }
  Monitor(const Monitor&) = delete;
  Monitor& operator=(const Monitor&) = delete;
};

SerialDeviceWatch::SerialDeviceWatch() : monitor_(std::make_unique<Monitor>()) {}

SerialDeviceWatch::~SerialDeviceWatch() = default;

int SerialDeviceWatch::Descriptor() const {
  return monitor_->monitor == nullptr ? -1 : udev_monitor_get_fd(monitor_->monitor);
}

bool SerialDeviceWatch::TakeChanges() {
  bool changed = false;
  if (monitor_->monitor == nullptr) {
    return changed;
  }
  // The descriptor does not block: nullptr once every waiting notice was read.
  while (udev_device* device = udev_monitor_receive_device(monitor_->monitor)) {
    const char* action = udev_device_get_action(device);
    const std::string_view what = action == nullptr ? "" : action;
    // Every notice is read and released even after a change is seen; only add and remove count as
    // changes.
    changed = changed || what == "add" || what == "remove";
    udev_device_unref(device);
  }
  return changed;
}

}  // namespace platform
