// How COMn becomes a device on Windows, and what is said when one does not open.
#include <windows.h>

#include <gtest/gtest.h>

#include "platform/port_map.h"
#include "platform/serial_driver.h"

namespace {

TEST(DefaultComDevice, IsTheDeviceNamespaceFormThatReachesPastCom9) {
  EXPECT_EQ(platform::DefaultComDevice(1), "\\\\.\\COM1");
  EXPECT_EQ(platform::DefaultComDevice(12), "\\\\.\\COM12");
}

// A settings line pointing COM3 at a Unix device changes nothing here: the port number alone picks
// the device.
TEST(ComDevice, IgnoresPortLinesOfTheSettings) {
  EXPECT_EQ(platform::ComDevice("[COM3]: /dev/ttyUSB1\n", 3), "\\\\.\\COM3");
}

// Either wording is accepted for a missing port, since which one appears depends on whether this
// computer has COM ports; an error with no known cause gives an empty hint.
TEST(OpenFailureHint, NamesTheUsualCause) {
  const auto hint = [](DWORD error) {
    return platform::OpenFailureHint({"\\\\.\\COM3", static_cast<int>(error), ""});
  };
  EXPECT_NE(hint(ERROR_ACCESS_DENIED).find("another program holds the port"), std::string::npos);
  const std::string missing = hint(ERROR_FILE_NOT_FOUND);
  EXPECT_NE(missing.find("no such COM port"), std::string::npos);
  EXPECT_TRUE(missing.find("COM ports present:") != std::string::npos ||
              missing.find("shows no COM port") != std::string::npos)
      << "the ports this computer has follow: " << missing;
  EXPECT_EQ(hint(ERROR_GEN_FAILURE), "");
}

}  // namespace
