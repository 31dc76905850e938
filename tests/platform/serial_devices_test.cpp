// Which serial devices count as ports, and the COM numbers they get.
#include "platform/serial_devices.h"

#include <gtest/gtest.h>

#include "platform/port_map.h"

namespace {

using platform::DeviceRecord;
using platform::NumberedPort;
using platform::SerialDevice;

constexpr const char* kFtdiById = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10K3X-if00-port0";

DeviceRecord FtdiRecord() {
  return {.node = "/dev/ttyUSB0",
          .links = {"/dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0-port0", kFtdiById},
          .driver = "ftdi_sio",
          .uartType = "",
          .usb = {{"manufacturer", "FTDI"}, {"product", "FT232R USB UART"}, {"serial", "A10K3X"}}};
}

TEST(SerialDeviceFromRecord, ReadsAUsbAdapter) {
  const std::optional<SerialDevice> device = platform::SerialDeviceFromRecord(FtdiRecord());
  ASSERT_TRUE(device);
  EXPECT_EQ(device->path, "/dev/ttyUSB0");
  EXPECT_EQ(device->stableName, kFtdiById);
  EXPECT_EQ(device->vendor, "FTDI");
  EXPECT_EQ(device->product, "FT232R USB UART");
  EXPECT_EQ(device->serialNumber, "A10K3X");
  EXPECT_EQ(device->driver, "ftdi_sio");
  EXPECT_FALSE(device->ownComNumber);
}

TEST(SerialDeviceFromRecord, KeepsOnlyRealPorts) {
  struct Case {
    DeviceRecord record;
    bool port;
    std::optional<int32_t> ownNumber;
  };
  const Case cases[] = {
      {{.node = "/dev/ttyS0", .driver = "serial8250", .uartType = "4"}, true, 1},
      {{.node = "/dev/ttyS12", .driver = "serial8250", .uartType = "4"}, true, 13},
      // A slot the kernel reserves with no UART behind it.
      {{.node = "/dev/ttyS1", .driver = "serial8250", .uartType = "0"}, false, std::nullopt},
      // Virtual consoles have no driver.
      {{.node = "/dev/tty3"}, false, std::nullopt},
      {{.node = "/dev/ttyACM0", .driver = "cdc_acm"}, true, std::nullopt},
      {{.node = "", .driver = "cdc_acm"}, false, std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<SerialDevice> device = platform::SerialDeviceFromRecord(c.record);
    ASSERT_EQ(device.has_value(), c.port) << c.record.node;
    if (device) {
      EXPECT_EQ(device->ownComNumber, c.ownNumber) << c.record.node;
    }
  }
}

SerialDevice Usb(const std::string& path, const std::string& stableName) {
  return {.path = path, .stableName = stableName, .product = "USB UART", .driver = "ftdi_sio"};
}

SerialDevice OnBoard(int32_t com) {
  return {
      .path = "/dev/ttyS" + std::to_string(com - 1), .driver = "serial8250", .ownComNumber = com};
}

// COM number → what it opens.
std::map<int32_t, std::string> Numbers(const std::vector<NumberedPort>& ports) {
  std::map<int32_t, std::string> numbers;
  for (const NumberedPort& port : ports) {
    numbers[port.comNumber] = port.device;
  }
  return numbers;
}

const SerialDevice kAdapterA = Usb("/dev/ttyUSB1", "/dev/serial/by-id/usb-A");
const SerialDevice kAdapterB = Usb("/dev/ttyUSB0", "/dev/serial/by-id/usb-B");
const SerialDevice kAdapterC = Usb("/dev/ttyUSB2", "/dev/serial/by-id/usb-C");
const SerialDevice kModem = Usb("/dev/ttyACM0", "");

TEST(NumberPorts, NumbersTable) {
  struct Case {
    const char* name;
    const char* settings;
    std::vector<SerialDevice> devices;
    std::map<int32_t, std::string> expected;
  };
  const Case cases[] = {
      {"NothingPresent", "", {}, {}},
      {"SettingsLinesOnly",
       "[TRANSFER_FORMAT2]:2\n[COM3]: /dev/ttyUSB9\n",
       {},
       {{3, "/dev/ttyUSB9"}}},
      // Adapters by their stable names, not by the order the system found them in; each opens
      // by its stable name, which survives replugging.
      {"AdaptersInStableOrder",
       "",
       {kAdapterB, kAdapterA},
       {{1, "/dev/serial/by-id/usb-A"}, {2, "/dev/serial/by-id/usb-B"}}},
      {"NameWithoutStableLinkOrdersByPath",
       "",
       {kModem, kAdapterA},
       {{1, "/dev/serial/by-id/usb-A"}, {2, "/dev/ttyACM0"}}},
      // An on-board UART keeps the number it always had, and opens as the system's device for
      // it; adapters fill the gaps.
      {"OnBoardKeepsItsNumber",
       "",
       {kAdapterA, OnBoard(1), OnBoard(3)},
       {{1, platform::DefaultComDevice(1)},
        {2, "/dev/serial/by-id/usb-A"},
        {3, platform::DefaultComDevice(3)}}},
      // A settings line wins over the device that would have had its number, and the device
      // it names is not numbered twice, by its path or by its stable name.
      {"SettingsLinesWin",
       "[COM1]: /dev/ttyUSB0\n[COM2]: /dev/serial/by-id/usb-A\n",
       {kAdapterA, kAdapterB, kAdapterC},
       {{1, "/dev/ttyUSB0"}, {2, "/dev/serial/by-id/usb-A"}, {3, "/dev/serial/by-id/usb-C"}}},
      // COMn never means an on-board UART other than /dev/ttyS<n-1>.
      {"SettingsLineTakesAnOnBoardNumber",
       "[COM1]: /dev/ttyUSB0\n",
       {OnBoard(1), kAdapterA},
       {{1, "/dev/ttyUSB0"}, {2, "/dev/serial/by-id/usb-A"}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Numbers(platform::NumberPorts(c.settings, c.devices)), c.expected) << c.name;
  }
}

TEST(NumberPorts, SameAdaptersSameNumbersAndANewOneTakesItsPlaceInTheOrder) {
  const auto before = Numbers(platform::NumberPorts("", {kAdapterC, kAdapterA}));
  // Unplugged and plugged back: the system may list them in another order.
  EXPECT_EQ(Numbers(platform::NumberPorts("", {kAdapterA, kAdapterC})), before);
  const auto after = Numbers(platform::NumberPorts("", {kAdapterC, kAdapterA, kAdapterB}));
  EXPECT_EQ(after.at(1), "/dev/serial/by-id/usb-A");
  EXPECT_EQ(after.at(2), "/dev/serial/by-id/usb-B");
  EXPECT_EQ(after.at(3), "/dev/serial/by-id/usb-C");
  // Settings lines pin a number whatever is plugged in.
  const char* pinned = "[COM5]: /dev/serial/by-id/usb-C\n";
  EXPECT_EQ(Numbers(platform::NumberPorts(pinned, {kAdapterC, kAdapterA})).at(5),
            Numbers(platform::NumberPorts(pinned, {kAdapterC, kAdapterA, kAdapterB})).at(5));
}

TEST(NumberPorts, MarksWhereEachNumberCameFrom) {
  const auto ports = platform::NumberPorts("[COM4]: /dev/ttyUSB0\n", {kAdapterA, kAdapterB});
  ASSERT_EQ(ports.size(), 2u);
  EXPECT_EQ(ports[0].comNumber, 1);
  EXPECT_FALSE(ports[0].fromSettings);
  ASSERT_TRUE(ports[0].found);
  EXPECT_EQ(ports[0].found->path, "/dev/ttyUSB1");
  EXPECT_EQ(ports[1].comNumber, 4);
  EXPECT_TRUE(ports[1].fromSettings);
  ASSERT_TRUE(ports[1].found);
  EXPECT_EQ(ports[1].found->stableName, "/dev/serial/by-id/usb-B");
}

TEST(ComDeviceAmong, TheNumberedDeviceElseTheSystemDefault) {
  const auto ports = platform::NumberPorts("[COM3]: /dev/ttyUSB1\n", {kAdapterA, kAdapterB});
  EXPECT_EQ(platform::ComDeviceAmong(ports, 3), "/dev/ttyUSB1");
  EXPECT_EQ(platform::ComDeviceAmong(ports, 1), "/dev/serial/by-id/usb-B");
  EXPECT_EQ(platform::ComDeviceAmong(ports, 4), platform::DefaultComDevice(4));
}

TEST(DeviceDescription, ProductAndPathOrWhatIsKnown) {
  EXPECT_EQ(platform::DeviceDescription({1, "/dev/serial/by-id/usb-A", kAdapterA, false}),
            "USB UART (/dev/ttyUSB1)");
  EXPECT_EQ(platform::DeviceDescription({1, "/dev/ttyS0", OnBoard(1), false}),
            "serial8250 (/dev/ttyS0)");
  // A settings line for a device that is not plugged in.
  EXPECT_EQ(platform::DeviceDescription({2, "/dev/ttyUSB7", std::nullopt, true}), "/dev/ttyUSB7");
}

}  // namespace
