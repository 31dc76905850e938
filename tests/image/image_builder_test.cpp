/*
 * Tests the sim image builder: BuildImage's byte layout, the text descriptions read by
 * ParseChunkDescription, and the limits LayoutProblem enforces. DescribedImage checks that
 * FindChunkInImage finds each built chunk where the builder put it. DemoLayout checks that
 * DescribeChunk's text parses back to the same image.
 */
#include "sim/image_builder.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "image/choose_chunk.h"
#include "image/chunk_header.h"
#include "image_files.h"
#include "protocol/crc32.h"
#include "protocol/target_info.h"
#include "support/temp_dir.h"

namespace {

using image_test::Chunk;

// Decodes the header at offset; the image must hold a whole header's bytes after it.
ChunkHeader HeaderAt(const std::vector<uint8_t>& image, size_t offset) {
  ChunkHeaderBytes bytes;
  std::copy_n(image.begin() + static_cast<ptrdiff_t>(offset), bytes.size(), bytes.begin());
  return DecodeChunkHeader(bytes);
}

TEST(BuildImage, LaysOutHeadersPayloadsAndPadding) {
  const std::vector<sim::ChunkDescription> chunks{
      Chunk("id=0xE3000010,name=boot,version=V1.00,extra=x,payload=0x300,ncrc"),
      Chunk("id=0x04FB0100,name=main,payload=1000,extent=0x2000,seed=7")};
  // Boot's 128-byte header plus a 0x300 payload is 0x380 bytes, which here takes a 0x400 block.
  // Main fills its 0x2000 extent.
  const auto image = sim::BuildImage(chunks);
  ASSERT_EQ(image.size(), 0x400U + 0x2000U);

  const ChunkHeader boot = HeaderAt(image, 0);
  EXPECT_EQ(boot.id, 0xE3000010U);
  // length counts the 112 header bytes after the first 16, plus the payload.
  EXPECT_EQ(boot.length, 112U + 0x300U);
  EXPECT_EQ(boot.nextOffset, 0x400U);
  EXPECT_EQ(boot.crc, NCRC);
  EXPECT_EQ(std::vector<uint8_t>(boot.version.begin(), boot.version.end()),
            image_test::TextBytes("V1.00"));
  EXPECT_EQ(std::vector<uint8_t>(boot.extra.begin(), boot.extra.end()), image_test::TextBytes("x"));

  const ChunkHeader main = HeaderAt(image, 0x400);
  EXPECT_EQ(main.nextOffset, 0U);
  // The CRC covers the same span as length: from header byte 16 (0x410) through the 1000 payload
  // bytes.
  EXPECT_EQ(main.crc, Crc32Update(kCrcStart, &image[0x410], 112 + 1000));

  // Header bytes 64 to 127 are 0xFF, the payload starts 128 bytes into the block at 0x480, and
  // everything after it is 0xFF padding.
  EXPECT_TRUE(
      std::all_of(image.begin() + 64, image.begin() + 128, [](uint8_t b) { return b == 0xFF; }));
  const auto payload = sim::PayloadFor(chunks[1]);
  EXPECT_TRUE(std::equal(payload.begin(), payload.end(), image.begin() + 0x480));
  // Payload bytes depend on the description, so the two chunks' payloads differ.
  EXPECT_NE(payload, sim::PayloadFor(chunks[0]));
  EXPECT_TRUE(
      std::all_of(image.begin() + 0x480 + 1000, image.end(), [](uint8_t b) { return b == 0xFF; }));
}

// What stbimage writes: layouts from chunk descriptions, checked, built and walked.
class DescribedImage : public testing::TestWithParam<std::vector<std::string>> {};

TEST_P(DescribedImage, IsAcceptedByTheImageWalk) {
  test_support::TempWorkDir dir;
  std::vector<sim::ChunkDescription> chunks;
  for (const auto& description : GetParam()) {
    chunks.push_back(Chunk(description));
  }
  ASSERT_FALSE(sim::LayoutProblem(chunks).has_value());
  const auto path = image_test::WriteImageFile("out.abs", chunks);

  // Chunks follow one another, so each expected offset is the sum of the extents before it.
  uint32_t expectedOffset = 0;
  for (const auto& chunk : chunks) {
    uint32_t offset = 0;
    uint32_t length = 0;
    uint8_t bootVersion[16];
    EXPECT_EQ(FindChunkInImage(path, chunk.id, offset, length, bootVersion), 1) << chunk.name;
    EXPECT_EQ(offset, expectedOffset) << chunk.name;
    expectedOffset += sim::ExtentOf(chunk);
  }
}

// In the last row, a 0x1FFF80 payload plus its 128-byte header exactly fills the 0x200000 extent.
INSTANTIATE_TEST_SUITE_P(
    Descriptions, DescribedImage,
    testing::Values(
        std::vector<std::string>{"id=0xE3000010,name=boot,version=V1.00,payload=4096,ncrc",
                                 "id=0x04FB0100,name=app,version=2.1,payload=100000",
                                 "id=0x01FE0200,name=logo,payload=0x8000,extent=0x10000,crc"},
        std::vector<std::string>{"id=0x12345678,name=only,payload=0,align=1"},
        std::vector<std::string>{"id=3809476624,payload=0x1FFF80,extent=0x200000",
                                 "id=0x02FD0300,payload=7,align=16,seed=255"}));

// DescribeChunk's text must parse back into chunks that build, byte for byte, the same 1 MiB
// image, and the demo must start with the bootloader id.
TEST(DemoLayout, DescribesItselfAndMakesAOneMegabyteImage) {
  const auto demo = sim::DemoLayout();
  ASSERT_FALSE(sim::LayoutProblem(demo).has_value());
  std::vector<sim::ChunkDescription> described;
  for (const auto& chunk : demo) {
    described.push_back(Chunk(sim::DescribeChunk(chunk)));
  }
  const auto image = sim::BuildImage(demo);
  EXPECT_EQ(image.size(), 0x100000U);
  EXPECT_EQ(sim::BuildImage(described), image);
  EXPECT_EQ(demo.front().id, kBootChunkId);
}

class BadDescription : public testing::TestWithParam<const char*> {};

// Parsing must fail and leave a non-empty reason in error.
TEST_P(BadDescription, IsRefusedWithAReason) {
  std::string error;
  EXPECT_FALSE(sim::ParseChunkDescription(GetParam(), error).has_value());
  EXPECT_FALSE(error.empty());
}

// Covers empty text, a missing or malformed id, an id over 32 bits, a trailing comma, an unknown
// key, a negative payload, a seed over 255, an unknown word and a key without value.
INSTANTIATE_TEST_SUITE_P(Items, BadDescription,
                         testing::Values("", "name=boot", "id=", "id=0x", "id=12z",
                                         "id=0x1FFFFFFFF", "id=1,", "id=1,colour=red",
                                         "id=1,payload=-5", "id=1,seed=256", "id=1,nrc",
                                         "id=1,extent"));

struct LayoutCase {
  const char* name;
  std::vector<std::string> descriptions;
};

void PrintTo(const LayoutCase& row, std::ostream* out) {
  *out << row.name;
}

class BadLayout : public testing::TestWithParam<LayoutCase> {};

TEST_P(BadLayout, IsNamedBeforeAnythingIsBuilt) {
  std::vector<sim::ChunkDescription> chunks;
  for (const auto& description : GetParam().descriptions) {
    chunks.push_back(Chunk(description));
  }
  EXPECT_TRUE(sim::LayoutProblem(chunks).has_value());
}

// ExtentTooSmall: 128 + 0x100 = 0x180 does not fit 0x17F. PayloadBeyond2MiB: 0x1FFF81 + 128 passes
// 0x200000. RoundedBeyond2MiB: 0xFFF80 + 128 = 0x100000, rounded up to the 0x300000 alignment.
INSTANTIATE_TEST_SUITE_P(
    Layouts, BadLayout,
    testing::Values(LayoutCase{"NoChunk", {}},
                    LayoutCase{"SixteenChunks", std::vector<std::string>(16, "id=0x04FB0100")},
                    LayoutCase{"SecondBootloader", {"id=0xE3000010", "id=0xE3000010"}},
                    LayoutCase{"TopBytesNotAdding255", {"id=0xE3000010", "id=0x04FA0100"}},
                    LayoutCase{"NameOfSixteen", {"id=1,name=0123456789ABCDEF"}},
                    LayoutCase{"PayloadBeyond2MiB", {"id=1,payload=0x1FFF81"}},
                    LayoutCase{"ExtentTooSmall", {"id=1,payload=0x100,extent=0x17F"}},
                    LayoutCase{"ExtentBeyond2MiB", {"id=1,extent=0x200001"}},
                    LayoutCase{"RoundedBeyond2MiB", {"id=1,payload=0xFFF80,align=0x300000"}}),
    image_test::CaseName());

}  // namespace
