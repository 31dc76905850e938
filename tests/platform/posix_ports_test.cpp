// How COMn becomes a device on Linux, and what is said when one does not open.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "platform/device_watch.h"
#include "platform/port_map.h"
#include "platform/serial_devices.h"
#include "platform/serial_driver.h"
#include "support/temp_dir.h"

namespace {

struct DeviceCase {
  const char* name;
  const char* text;  // the settings text
  int32_t com;
  const char* expected;
};

class ComDeviceTest : public testing::TestWithParam<DeviceCase> {};

TEST_P(ComDeviceTest, UsesTheMappingThenTtyS) {
  const DeviceCase& c = GetParam();
  EXPECT_EQ(platform::ComDeviceAmong(platform::NumberPorts(c.text, {}), c.com), c.expected);
}

constexpr const char* kCom3Mapped = "[TRANSFER_FORMAT2]:2\n[COM3]: /dev/ttyUSB1\n";

INSTANTIATE_TEST_SUITE_P(
    Ports, ComDeviceTest,
    testing::Values(DeviceCase{"NoSettings", "", 3, "/dev/ttyS2"},
                    DeviceCase{"Mapped", kCom3Mapped, 3, "/dev/ttyUSB1"},
                    DeviceCase{"OtherPortMapped", kCom3Mapped, 4, "/dev/ttyS3"}),
    [](const testing::TestParamInfo<DeviceCase>& row) { return row.param.name; });

// Whatever name opens an adapter, the journal of unfinished writes and the duplicate-port check
// must know it as one: by its stable name when it has one, else as the device it resolves to.
TEST(AdapterIdentityAmong, OneNameForEveryWayToTheSameAdapter) {
  const test_support::TempWorkDir dir;
  namespace fs = std::filesystem;
  fs::create_directories("dev/by-id");
  std::ofstream("dev/ttyUSB0").put('\0');
  std::ofstream("dev/ttyS0").put('\0');
  fs::create_symlink("../ttyUSB0", "dev/by-id/usb-FTDI-A10K3X");
  fs::create_symlink("ttyUSB0", "dev/link");
  const std::string node = (dir.Path() / "dev/ttyUSB0").string();
  const std::string byId = (dir.Path() / "dev/by-id/usb-FTDI-A10K3X").string();
  const std::string uart = (dir.Path() / "dev/ttyS0").string();
  const std::vector<platform::SerialDevice> devices{{.path = node, .stableName = byId},
                                                    {.path = uart}};

  const std::vector<std::pair<std::string, std::string>> cases{
      {node, byId},        {byId, byId},
      {"dev/link", byId},  {"dev/by-id/../ttyUSB0", byId},
      {"dev/ttyS0", uart}, {"dev/gone/../ttyACM9", (dir.Path() / "dev/ttyACM9").string()},
  };
  for (const auto& [device, identity] : cases) {
    EXPECT_EQ(platform::AdapterIdentityAmong(device, devices), identity) << device;
  }
}

TEST(DefaultComDevice, NumbersFromOneAndTtySFromZero) {
  EXPECT_EQ(platform::DefaultComDevice(1), "/dev/ttyS0");
  EXPECT_EQ(platform::DefaultComDevice(32), "/dev/ttyS31");
}

TEST(OpenFailureHint, NamesTheUsualCause) {
  const auto hint = [](int error) {
    return platform::OpenFailureHint({"/dev/ttyUSB0", error, ""});
  };
  EXPECT_NE(hint(EACCES).find("dialout"), std::string::npos);
  EXPECT_NE(hint(EBUSY).find("in use by another program"), std::string::npos);
  EXPECT_NE(hint(ENOENT).find("no such device"), std::string::npos);
  EXPECT_NE(hint(EIO).find("no UART answers behind /dev/ttyUSB0"), std::string::npos);
  EXPECT_EQ(hint(EINVAL), "");
}

}  // namespace

namespace {

// Reading the watch with nothing plugged in or out returns at once with no change: a blocking
// read would hang the wizard's event loop.
TEST(SerialDeviceWatch, ReportsNoChangeWhenNothingHappened) {
  platform::SerialDeviceWatch watch;
  EXPECT_FALSE(watch.TakeChanges());
}

}  // namespace
