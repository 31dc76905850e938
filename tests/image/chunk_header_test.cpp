/*
 * Checks the chunk header's byte form and two helpers. BuildChunkHeaderBytes and DecodeChunkHeader
 * must round-trip a sample header. ChunkExtent derives a block's size, and IdFitsLaterChunk checks
 * an id's top two bytes.
 */
#include "image/chunk_header.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

ChunkHeader SampleHeader() {
  ChunkHeader header;
  header.id = 0x04FB0100;
  header.length = 0x000201F0;
  header.nextOffset = 0x00030000;
  header.crc = 0x4E435243;
  header.name = {'m',  'a',  'i',  'n',  0,    0xFF, 0xFF, 0xFF,
                 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  header.version = {'2', '.', '1', 0};
  header.extra = {'x', 0, 'y'};
  return header;
}

// Numbers fill bytes 0 to 15 big-endian, name starts at 16, version at 32 and extra at 48 (so 'y'
// lands at 50), and every byte from 64 on is 0xFF.
TEST(ChunkHeaderBytes, StoreNumbersMostSignificantByteFirstAndTextsAsTheyAre) {
  const ChunkHeaderBytes bytes = BuildChunkHeaderBytes(SampleHeader());
  const std::vector<uint8_t> numbers(bytes.begin(), bytes.begin() + 16);
  EXPECT_EQ(numbers, (std::vector<uint8_t>{0x04, 0xFB, 0x01, 0x00, 0x00, 0x02, 0x01, 0xF0, 0x00,
                                           0x03, 0x00, 0x00, 'N', 'C', 'R', 'C'}));
  EXPECT_EQ(bytes[16], 'm');
  EXPECT_EQ(bytes[21], 0xFF);
  EXPECT_EQ(bytes[32], '2');
  EXPECT_EQ(bytes[36], 0);
  EXPECT_EQ(bytes[50], 'y');
  EXPECT_TRUE(std::all_of(bytes.begin() + 64, bytes.end(), [](uint8_t b) { return b == 0xFF; }));
  EXPECT_EQ(DecodeChunkHeader(bytes), SampleHeader());
}

TEST(ChunkExtent, IsNextOffsetOrLengthPlus16InTheLastChunk) {
  EXPECT_EQ(ChunkExtent(0x1F0, 0x10000), 0x10000U);
  EXPECT_EQ(ChunkExtent(0x8000, 0), 0x8010U);
  // Computed in 64 bits: 0xFFFFFFF8 + 16 gives 0x100000008 instead of wrapping to 8.
  EXPECT_EQ(ChunkExtent(0xFFFFFFF8, 0), 0x100000008ULL);
}

// 0x04 + 0xFB = 255 passes, while 0xE3 + 0x00 = 227, 0x02 + 0xFE = 256 and 0x00 + 0xFE = 254 fail.
// The low two bytes play no part.
TEST(IdFitsLaterChunk, NeedsTopBytesAddingUpTo255) {
  EXPECT_TRUE(IdFitsLaterChunk(0x04FB0100));
  EXPECT_TRUE(IdFitsLaterChunk(0x01FEFFFF));
  EXPECT_TRUE(IdFitsLaterChunk(0xFF000000));
  EXPECT_FALSE(IdFitsLaterChunk(0xE3000010));
  EXPECT_FALSE(IdFitsLaterChunk(0x02FE0300));
  EXPECT_FALSE(IdFitsLaterChunk(0x00FE0000));
}

}  // namespace
