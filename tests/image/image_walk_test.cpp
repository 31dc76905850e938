/*
 * Tests FindChunkInImage, the walk over an image file's chunk headers. It returns 1 and sets
 * offset and length when the wanted id is found, and 0 otherwise. It also copies the bootloader
 * chunk's version into the caller's 16 bytes. Images are built from BaseLayout, often with one
 * chunk changed, and the cases show that a broken chunk before or after the wanted one fails the
 * whole walk.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "image/choose_chunk.h"
#include "image_files.h"
#include "support/temp_dir.h"

namespace {

using image_test::BaseLayout;
using image_test::Chunk;
using image_test::TextBytes;

struct WalkResult {
  int32_t result = 0;
  uint32_t offset = 0;
  uint32_t length = 0;
  std::vector<uint8_t> bootVersion;
};

WalkResult Walk(const std::string& path, uint32_t wantedId) {
  WalkResult walk;
  uint8_t bootVersion[16];
  // The 0xFF fill lets a test see whether the walk wrote the version at all.
  std::fill(std::begin(bootVersion), std::end(bootVersion), uint8_t{0xFF});
  walk.result = FindChunkInImage(path, wantedId, walk.offset, walk.length, bootVersion);
  walk.bootVersion.assign(std::begin(bootVersion), std::end(bootVersion));
  return walk;
}

WalkResult WalkImage(const std::vector<uint8_t>& image, uint32_t wantedId) {
  return Walk(image_test::WriteFile("image.abs", image), wantedId);
}

WalkResult WalkLayout(const std::vector<sim::ChunkDescription>& chunks, uint32_t wantedId) {
  return WalkImage(sim::BuildImage(chunks), wantedId);
}

class ImageWalkTest : public testing::Test {
 protected:
  test_support::TempWorkDir dir_;
};

struct FoundCase {
  uint32_t id;
  uint32_t offset;
  uint32_t length;
};

void PrintTo(const FoundCase& row, std::ostream* out) {
  *out << std::hex << "id 0x" << row.id;
}

class FindsEveryChunk : public ImageWalkTest, public testing::WithParamInterface<FoundCase> {};

TEST_P(FindsEveryChunk, WithItsOffsetAndDataLength) {
  const FoundCase& c = GetParam();
  const WalkResult walk = WalkLayout(BaseLayout(), c.id);
  ASSERT_EQ(walk.result, 1);
  EXPECT_EQ(walk.offset, c.offset);
  EXPECT_EQ(walk.length, c.length);
  EXPECT_EQ(walk.bootVersion, TextBytes("V1.00"));
}

INSTANTIATE_TEST_SUITE_P(
    BaseImage, FindsEveryChunk,
    testing::Values(FoundCase{0xE3000010, 0x0000, 0x1000},  // its nextOffset
                    FoundCase{0x04FB0100, 0x1000, 0x200},   // length 0x1F0 + 16, not 0x3000
                    FoundCase{0x01FE0200, 0x4000, 0x2000},
                    FoundCase{0x02FD0300, 0x6000, 0x580}));  // last: length 0x570 + 16

TEST_F(ImageWalkTest, MissesAnIdThatIsNotInASoundImage) {
  EXPECT_EQ(WalkLayout(BaseLayout(), 0x05FA0600).result, 0);
}

TEST_F(ImageWalkTest, ALaterChunkWithTheSameIdReplacesTheFirst) {
  auto chunks = BaseLayout();
  // The appended chunk follows data, which is no longer last. Data's block ends at 0x6800, and
  // logo2 reports 112 + 0x300 + 16 = 0x380 bytes.
  chunks.push_back(Chunk("id=0x01FE0200,name=logo2,payload=0x300,seed=9"));
  const WalkResult walk = WalkLayout(chunks, 0x01FE0200);
  ASSERT_EQ(walk.result, 1);
  EXPECT_EQ(walk.offset, 0x6800U);
  EXPECT_EQ(walk.length, 0x380U);
}

TEST_F(ImageWalkTest, AnImageWithoutBootloaderChunkLeavesBootVersionAlone) {
  auto chunks = BaseLayout();
  chunks.erase(chunks.begin());
  const WalkResult walk = WalkLayout(chunks, 0x01FE0200);
  ASSERT_EQ(walk.result, 1);
  // Without the boot chunk, main's 0x3000 block comes first, so logo starts at 0x3000. The version
  // bytes keep their 0xFF fill.
  EXPECT_EQ(walk.offset, 0x3000U);
  EXPECT_EQ(walk.bootVersion, std::vector<uint8_t>(16, 0xFF));
}

TEST_F(ImageWalkTest, FailsWithoutAReadableFileOrAWholeHeader) {
  EXPECT_EQ(Walk("", 0xE3000010).result, 0);
  EXPECT_EQ(Walk("missing.abs", 0xE3000010).result, 0);
  EXPECT_EQ(Walk(dir_.Path().string(), 0xE3000010).result, 0);
  const auto image = sim::BuildImage(BaseLayout());
  // 127 bytes are one short of a 128-byte header.
  EXPECT_EQ(WalkImage({image.begin(), image.begin() + 127}, 0xE3000010).result, 0);
}

// A change to one chunk of the base image; the walk looks for the chunk at position 2
// (0x01FE0200 unless the change gives it another id).
struct ChangeCase {
  const char* name;
  size_t position;
  void (*change)(sim::ChunkDescription&);
  int32_t expected;
};

void PrintTo(const ChangeCase& row, std::ostream* out) {
  *out << row.name;
}

class OneChangedChunk : public ImageWalkTest, public testing::WithParamInterface<ChangeCase> {};

TEST_P(OneChangedChunk, DecidesTheWholeWalk) {
  const ChangeCase& c = GetParam();
  auto chunks = BaseLayout();
  c.change(chunks[c.position]);
  // The wanted id is read after the change, so WithId applied at position 2 would search for the
  // new id.
  EXPECT_EQ(WalkLayout(chunks, chunks[2].id).result, c.expected);
}

void WrongCrc(sim::ChunkDescription& chunk) {
  chunk.headerCrc = 0x12345678;
}
// Laid out for real, so only the 2 MiB rule can refuse an extent above it.
template <uint32_t kExtent>
void WithExtent(sim::ChunkDescription& chunk) {
  chunk.extent = kExtent;
}
// Without a CRC, so only the length rule can refuse the image.
template <uint32_t kBelowNextOffset>
void NcrcLengthBelowNextOffset(sim::ChunkDescription& chunk) {
  chunk.withCrc = false;
  // length + 16 ends kBelowNextOffset - 16 bytes before nextOffset. 15 reaches one byte past it
  // and is refused; 16 ends exactly at nextOffset and is accepted.
  chunk.headerLength = sim::ExtentOf(chunk) - kBelowNextOffset;
}
template <uint32_t kId>
void WithId(sim::ChunkDescription& chunk) {
  chunk.id = kId;
}
void PointsPastTheEnd(sim::ChunkDescription& chunk) {
  // The last chunk's nextOffset now points one whole block further, past the image's end.
  chunk.headerNextOffset = sim::ExtentOf(chunk);
}
void CrcLengthPastTheEnd(sim::ChunkDescription& chunk) {
  chunk.headerLength = 0x100000;
}
void NcrcLengthPastTheEnd(sim::ChunkDescription& chunk) {
  chunk.withCrc = false;
  chunk.headerLength = 0x100000;
}

// Every change here fails the walk, even in a chunk after the wanted one, because the walk still
// reads every chunk.
INSTANTIATE_TEST_SUITE_P(
    Faults, OneChangedChunk,
    testing::Values(
        ChangeCase{"WrongCrcOfBootloader", 0, WrongCrc, 0},
        ChangeCase{"WrongCrcBeforeWanted", 1, WrongCrc, 0},
        ChangeCase{"WrongCrcOfWanted", 2, WrongCrc, 0},
        ChangeCase{"WrongCrcAfterWanted", 3, WrongCrc, 0},
        ChangeCase{"NextOffsetAbove2MiBBeforeWanted", 1, WithExtent<0x200001>, 0},
        ChangeCase{"NextOffsetAbove2MiBOfWanted", 2, WithExtent<0x200001>, 0},
        ChangeCase{"LengthBeyondNextOffsetBeforeWanted", 1, NcrcLengthBelowNextOffset<15>, 0},
        ChangeCase{"LengthBeyondNextOffsetOfWanted", 2, NcrcLengthBelowNextOffset<15>, 0},
        ChangeCase{"SecondBootloaderBeforeWanted", 1, WithId<0xE3000010>, 0},
        ChangeCase{"SecondBootloaderAfterWanted", 3, WithId<0xE3000010>, 0},
        ChangeCase{"TopBytesAdding256AfterWanted", 3, WithId<0x02FE0300>, 0},
        ChangeCase{"LastChunkPointsPastTheEnd", 3, PointsPastTheEnd, 0},
        ChangeCase{"CrcLengthPastTheEndAfterWanted", 3, CrcLengthPastTheEnd, 0}),
    image_test::CaseName());

// 0x200000 is still an accepted nextOffset, and 0x01FE7777's top bytes add to 255. Without a CRC,
// a length past the end of a chunk other than the wanted one is never read.
INSTANTIATE_TEST_SUITE_P(
    Limits, OneChangedChunk,
    testing::Values(ChangeCase{"NextOffsetOf2MiB", 1, WithExtent<0x200000>, 1},
                    ChangeCase{"LengthUpToNextOffset", 1, NcrcLengthBelowNextOffset<16>, 1},
                    ChangeCase{"IdStarting01FE", 3, WithId<0x01FE7777>, 1},
                    ChangeCase{"NcrcLengthPastTheEndIsNotRead", 3, NcrcLengthPastTheEnd, 1}),
    image_test::CaseName());

TEST_F(ImageWalkTest, TheLastChunkIsNeededEvenAfterTheWantedOne) {
  const auto image = sim::BuildImage(BaseLayout());
  // The cut lands 127 bytes into the last header at 0x6000, so the walk fails although logo at
  // 0x4000 came before it.
  const std::vector<uint8_t> cut(image.begin(), image.begin() + 0x6000 + 127);
  EXPECT_EQ(WalkImage(cut, 0x01FE0200).result, 0);
}

// Corrupted payload bytes in every chunk: only the CRCs can notice, so an image whose chunks
// all carry NCRC is walked on its headers alone.
class CorruptedPayloads : public ImageWalkTest, public testing::WithParamInterface<bool> {};

TEST_P(CorruptedPayloads, CountOnlyWhereTheChunksCarryCrcs) {
  const bool withCrc = GetParam();
  auto chunks = BaseLayout();
  for (auto& chunk : chunks) {
    chunk.withCrc = withCrc;
  }
  auto image = sim::BuildImage(chunks);
  // Payloads start 0x80 after each chunk's offset (0, 0x1000, 0x4000, 0x6000); one byte in each is
  // flipped.
  for (const uint32_t payloadStart : {0x0080U, 0x1080U, 0x4080U, 0x6080U}) {
    image[payloadStart + 1] ^= 0x5A;
  }
  // Asks for the last chunk, so every corrupted chunk is passed first.
  EXPECT_EQ(WalkImage(image, 0x02FD0300).result, withCrc ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(CrcOrNcrc, CorruptedPayloads, testing::Bool());

}  // namespace
