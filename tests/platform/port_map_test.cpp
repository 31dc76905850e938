#include "platform/port_map.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace {

TEST(ComNumberFromName, AcceptsOnlyComDeviceNames) {
  EXPECT_EQ(platform::ComNumberFromName("\\\\.\\COM1"), 1);
  EXPECT_EQ(platform::ComNumberFromName("\\\\.\\COM32"), 32);
  EXPECT_EQ(platform::ComNumberFromName("\\\\.\\COM0"), 0);
  EXPECT_EQ(platform::ComNumberFromName("\\\\.\\COM"), 0);
  EXPECT_EQ(platform::ComNumberFromName("\\\\.\\COM3x"), 0);
  EXPECT_EQ(platform::ComNumberFromName("/dev/ttyUSB0"), 0);
}

struct MappingCase {
  const char* text;
  int32_t com;
  const char* expected;  // nullptr: no mapping
};

class FindPortMappingTest : public testing::TestWithParam<MappingCase> {};

TEST_P(FindPortMappingTest, ReadsTheValueToTheEndOfItsLine) {
  const MappingCase& c = GetParam();
  const auto mapped = platform::FindPortMapping(c.text, c.com);
  if (c.expected == nullptr) {
    EXPECT_FALSE(mapped.has_value());
  } else {
    ASSERT_TRUE(mapped.has_value());
    EXPECT_EQ(*mapped, c.expected);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, FindPortMappingTest,
    testing::Values(MappingCase{"[COM1]: /dev/ttyUSB0\n", 1, "/dev/ttyUSB0"},
                    MappingCase{"[COM1]:/dev/ttyUSB0", 1, "/dev/ttyUSB0"},
                    MappingCase{"x\r\n  [COM2]:\t/dev/pts/7  \r\nnext", 2, "/dev/pts/7"},
                    MappingCase{"[COM10]: /dev/ttyACM0\n[COM1]: /dev/ttyS9\n", 1, "/dev/ttyS9"},
                    MappingCase{"[COM10]: /dev/ttyACM0\n", 1, nullptr},
                    MappingCase{"[COM1]:   \n", 1, nullptr},
                    MappingCase{"text [COM1]: /dev/x\n", 1, nullptr},
                    MappingCase{"[TRANSFER_FORMAT2]:2\n[COM3]: /dev/a b\n", 3, "/dev/a b"}));

TEST(ResolveDevicePath, UsesOverrideThenFileThenTtyS) {
  test_support::TempWorkDir dir;
  platform::ClearPortOverrides();
  EXPECT_EQ(platform::ResolveDevicePath("\\\\.\\COM3"), "/dev/ttyS2");

  dir.WriteFile("setting.txt", "[TRANSFER_FORMAT2]:2\n[COM3]: /dev/ttyUSB1\n");
  EXPECT_EQ(platform::ResolveDevicePath("\\\\.\\COM3"), "/dev/ttyUSB1");
  EXPECT_EQ(platform::ResolveDevicePath("\\\\.\\COM4"), "/dev/ttyS3");

  platform::SetPortOverride(3, "/dev/pts/4");
  EXPECT_EQ(platform::ResolveDevicePath("\\\\.\\COM3"), "/dev/pts/4");
  platform::ClearPortOverrides();
  EXPECT_EQ(platform::ResolveDevicePath("\\\\.\\COM3"), "/dev/ttyUSB1");
}

TEST(ResolveDevicePath, TakesAnyOtherNameAsAPath) {
  EXPECT_EQ(platform::ResolveDevicePath("/dev/ttyACM0"), "/dev/ttyACM0");
}

}  // namespace
