/*
 * Tests the table-driven Crc32Update and the bit-by-bit Crc32Bitwise: fixed check values,
 * agreement between the two, unchanged results on empty input, and continuing a CRC across a
 * buffer split at any point.
 */
#include "protocol/crc32.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string_view>
#include <vector>

namespace {

// Views the text's bytes as uint8_t without copying; the caller passes the length separately.
const uint8_t* Data(std::string_view text) {
  return reinterpret_cast<const uint8_t*>(text.data());
}

class Crc32Test : public testing::Test {};

// The table is built by the compiler: nothing has to run before the first CRC.
static_assert(crcTable[1] == 0x04C11DB7u && crcTable[255] == 0xB1F740B4u);

TEST_F(Crc32Test, CheckValues) {
  EXPECT_EQ(Crc32Update(kCrcStart, Data("123456789"), 9), 0x0376E6E7u);
  EXPECT_EQ(Crc32Update(kCrcStart, Data("abc"), 3), 0x9B73448Cu);
  EXPECT_EQ(Crc32Bitwise(kCrcStart, Data("123456789"), 9), 0x0376E6E7u);
  EXPECT_EQ(Crc32Update(kCrcStart, Data("BLANKPCK"), 8), 0x8FA51470u);
}

TEST_F(Crc32Test, TableEntries) {
  EXPECT_EQ(crcTable[0], 0u);
  EXPECT_EQ(crcTable[1], 0x04C11DB7u);
  EXPECT_EQ(crcTable[255], 0xB1F740B4u);
}

// A zero or negative length returns the running value unchanged, whatever the pointer.
TEST_F(Crc32Test, EmptyInputReturnsTheStartValue) {
  EXPECT_EQ(Crc32Update(kCrcStart, nullptr, 0), kCrcStart);
  EXPECT_EQ(Crc32Update(0x12345678, Data("x"), -1), 0x12345678u);
  EXPECT_EQ(Crc32Bitwise(0x12345678, nullptr, 0), 0x12345678u);
}

// Splits at 0 and 3000 cover an empty first or second piece. The iota on uint8_t wraps past 255,
// so every byte value appears in the data.
TEST_F(Crc32Test, SplitBufferContinuesFromThePieceBefore) {
  std::vector<uint8_t> data(3000);
  std::iota(data.begin(), data.end(), uint8_t{7});
  const uint32_t whole = Crc32Update(kCrcStart, data.data(), 3000);
  for (const int32_t split : {0, 1, 1024, 2999, 3000}) {
    const uint32_t first = Crc32Update(kCrcStart, data.data(), split);
    EXPECT_EQ(Crc32Update(first, data.data() + split, 3000 - split), whole) << split;
  }
  EXPECT_EQ(Crc32Bitwise(kCrcStart, data.data(), 3000), whole);
}

}  // namespace
