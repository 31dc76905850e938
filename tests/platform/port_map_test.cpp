/*
 * Checks FindPortMapping, which finds the "[COMn]:" key for a port number in a mapping text and
 * returns its value up to the end of the line, trimmed, or nothing.
 */
#include "platform/port_map.h"

#include <gtest/gtest.h>

namespace {

// expected holds the value FindPortMapping must return for port com.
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

// "[COM10]:" never answers port 1, a key after other text on its line is not found, a value of
// only blanks is no mapping, and blanks inside a value stay, as in "/dev/a b".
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

}  // namespace
