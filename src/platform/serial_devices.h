#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// A serial device present on this system.
struct SerialDevice {
  std::string path = {};        // the system's name for it now: /dev/ttyUSB0 (COM3 on Windows)
  std::string stableName = {};  // a name that survives replugging: /dev/serial/by-id/usb-...
  std::string vendor = {};      // as the adapter names itself: "FTDI"
  std::string product = {};     // "FT232R USB UART"
  std::string serialNumber = {};
  std::string driver = {};  // "ftdi_sio", "cdc_acm", "serial8250"
  // The COM number the device has of its own: /dev/ttyS<n-1> is COMn, and on Windows COMn is n.
  std::optional<int32_t> ownComNumber = {};
};

// What the system tells of one tty device, as the device list reads it: its node, links,
// driver, and the USB device's attributes when it sits on one.
struct DeviceRecord {
  std::string node = {};                // /dev/ttyUSB0
  std::vector<std::string> links = {};  // the other names udev gives it
  std::string driver = {};              // of the device the tty belongs to; empty for a virtual one
  std::string uartType = {};            // an on-board UART's "type": "0" when no UART answers
  std::map<std::string, std::string> usb =
      {};  // "manufacturer", "product", "serial" of the USB device
};

// The device a record stands for, or nothing for a tty that is no serial port (virtual
// consoles, pseudo-terminals, on-board UART slots with no UART behind them).
std::optional<SerialDevice> SerialDeviceFromRecord(const DeviceRecord& record);

// The serial devices present now, in no particular order.
std::vector<SerialDevice> ListSerialDevices();

// One COM number and what it opens.
struct NumberedPort {
  int32_t comNumber = 0;
  std::string device = {};            // what a job on COMn opens
  std::optional<SerialDevice> found;  // the device present behind it, when one is
  bool fromSettings = false;          // a "[COMn]:" line chose the device
};

// Every COM number that names something: the settings' "[COMn]:" lines first, then each present
// device that has a number of its own at that number when no line took it, then the other
// devices at the lowest free numbers in the order of their stable names, so that the same
// adapters get the same numbers on every run. Sorted by number.
std::vector<NumberedPort> NumberPorts(std::string_view settingsText,
                                      const std::vector<SerialDevice>& devices);

// The ports present now, numbered with the settings' "[COMn]:" lines where the system takes
// them (Linux; on Windows COMn is always the system's COMn).
std::vector<NumberedPort> PresentPorts(std::string_view settingsText);

// The device for COMn among these numbered ports, or the system's default for it.
std::string ComDeviceAmong(const std::vector<NumberedPort>& ports, int32_t comNumber);

// What names an adapter whatever device name it gets: its stable name (the by-id path, which
// carries its serial number) when the device is one of these with such a name, else the device
// as the system resolves it (a link is the device it leads to).
std::string AdapterIdentityAmong(const std::string& device,
                                 const std::vector<SerialDevice>& devices);
// The same among the devices present now.
std::string AdapterIdentity(const std::string& device);

// How a device is shown beside its COM name: "FT232R USB UART (/dev/ttyUSB0)", or just the
// device when nothing more is known.
std::string DeviceDescription(const NumberedPort& port);

}  // namespace platform
