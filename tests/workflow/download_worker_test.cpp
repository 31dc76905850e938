/*
 * Exercises DownloadWorker against a simulated box. Each test writes a file and builds a
 * ChunkChoice for either a whole image or single chunks. It runs the worker through a frame, then
 * checks the commands the box received, its flash, the finished job in done_, and the progress and
 * outcome events. SetUp must run first: it starts and connects the box, drops the connect's events
 * and records the chunk offsets. Expected flash blocks are assembled by hand from big-endian
 * fields and zero-terminated texts. OverallChunkPercent, BuildChunkHeader and CopyBootHeader are
 * checked directly, without a box.
 */
#include "workflow/download_worker.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

#include "box_fixture.h"
#include "protocol/crc32.h"

namespace workflow_test {
namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;

// Writes value most significant byte first into bytes at..at+3, so 0x01020304 becomes 01 02 03 04;
// the vector must already be at least at+4 long.
void PutBigEndian(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) {
    bytes[at + size_t(i)] = uint8_t(value >> (24 - 8 * i));
  }
}

// Bytes after the terminating zero are left untouched, which is how the expected blocks keep their
// 0xFF fill behind each text; the vector must hold at+size+1 bytes.
void PutText(std::vector<uint8_t>& bytes, size_t at, const std::string& text) {
  std::copy(text.begin(), text.end(), bytes.begin() + long(at));
  bytes[at + text.size()] = 0;
}

// from+count must not exceed the vector's size.
std::vector<uint8_t> Slice(const std::vector<uint8_t>& bytes, size_t from, size_t count) {
  return {bytes.begin() + long(from), bytes.begin() + long(from + count)};
}

class DownloadWorkerTest : public BoxFixture {
 protected:
  void SetUp() override {
    StartBox();
    Connect();
    // Drops what the connect reported, so Bar and Outcome see only the download's events.
    events_.Clear();
    // Start offset of each chunk in flash, used both in expected commands and to place expected
    // blocks.
    offsets_ = ChunkOffsets(chunks_);
  }

  // The download, whose job state the test then reads in done_.
  bool Download(ChunkChoice choice) {
    WorkerFrame frame = Frame(std::move(choice));
    const bool downloaded = DownloadWorker(frame);
    // The worker updates the job inside the frame (selected flags, bytesTotal, burnLength), so it
    // is copied out only after the worker returns.
    done_ = frame.job;
    return downloaded;
  }

  // A choice of files for single chunks: one selection per chunk of the target.
  ChunkChoice Chunks(std::vector<std::pair<size_t, ChunkSelection>> chosen) const {
    ChunkChoice choice;
    // With this flag off, the worker reads the per-chunk selections; every index not named in
    // chosen keeps a default selection, and each named index must be below the chunk count.
    choice.updateAllChunks = false;
    choice.selections.resize(chunks_.size());
    for (auto& [index, selection] : chosen) {
      choice.selections[index] = selection;
    }
    return choice;
  }

  // The target's extent of a chunk: the block a file for it fills.
  uint32_t Extent(size_t index) const {
    const ChunkInfo& chunk = job_.targetInfo.chunks[index];
    // The header's length field counts from byte 16 (see the payloadSize + 112 below), so a zero
    // nextOffset gives length plus 16; a length of 1000 gives an extent of 1016.
    return chunk.nextOffset != 0 ? chunk.nextOffset : chunk.length + 16;
  }

  // The flash outside one chunk is what it was before the download.
  void ExpectOnlyChunkChanged(size_t index, const std::vector<uint8_t>& block) const {
    EXPECT_EQ(box_->Flash(), FlashWith(offsets_[index], block));
  }

  // The chunk table that the offsets and the expected header texts are derived from.
  const std::vector<sim::ChunkDescription> chunks_ = StandardChunks();
  std::vector<uint32_t> offsets_;
  UpgradeJob done_;
};

TEST_F(DownloadWorkerTest, WholeImageWithTheBootloaderRewritesTheWholeFlash) {
  const std::vector<uint8_t> image = sim::BuildImage(StandardChunks(7));
  // Whole image, second flag set: the file goes raw from address 0, and burnLength is the file's
  // full size.
  EXPECT_TRUE(Download({1, 1, WriteFile("new.abs", image), {}}));
  EXPECT_THAT(
      DownloadCommands(),
      ElementsAre("address 0", "transferraw " + std::to_string(image.size()), "burn", "reboot"));
  EXPECT_EQ(box_->Flash(), FlashWith(0, image));
  EXPECT_EQ(done_.burnLength, int32_t(image.size()));
  EXPECT_EQ(events_.Bar("download").back(), 100);
  EXPECT_EQ(events_.Bar("burn").back(), 100);
  EXPECT_THAT(events_.Outcome(), ElementsAre(OutcomeEvent(Outcome::Succeeded)));
}

TEST_F(DownloadWorkerTest, WholeImageWithoutTheBootloaderLeavesItUntouched) {
  const std::vector<uint8_t> image = sim::BuildImage(StandardChunks(7));
  // Without the bootloader, writing starts at chunk 1's offset. The first start bytes of the image
  // are skipped, so transferraw sends size minus start.
  const uint32_t start = offsets_[1];
  EXPECT_TRUE(Download({1, 0, WriteFile("new.abs", image), {}}));
  EXPECT_THAT(DownloadCommands(),
              ElementsAre("address " + std::to_string(start),
                          "transferraw " + std::to_string(image.size() - start), "burn", "reboot"));
  EXPECT_EQ(box_->Flash(), FlashWith(start, Slice(image, start, image.size() - start)));
  EXPECT_EQ(done_.burnLength, int32_t(image.size() - start));
  EXPECT_EQ(events_.Bar("download").back(), 100);
  EXPECT_EQ(events_.Bar("burn").back(), 100);
  EXPECT_THAT(events_.Outcome(), ElementsAre(OutcomeEvent(Outcome::Succeeded)));
}

// The file is not parsed for chunk headers: these 5000 bytes of i*7 mod 256 land unchanged from
// address 0.
TEST_F(DownloadWorkerTest, WholeImageIsSentUnexaminedEvenWhenItIsNoImage) {
  std::vector<uint8_t> bytes(5000);
  for (size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] = uint8_t(i * 7);
  }
  EXPECT_TRUE(Download({1, 1, WriteFile("junk.bin", bytes), {}}));
  EXPECT_EQ(box_->Flash(), FlashWith(0, bytes));
}

TEST_F(DownloadWorkerTest, OneChosenChunkAmongFiveMovesTheOthersInTableOrder) {
  const std::vector<uint8_t> payload = Pattern(2500, 9);
  const uint32_t extent = Extent(2);
  // Only chunk 2 is chosen. The others appear as MoveCommand steps in table order around the
  // single transfer, whose size is chunk 2's extent.
  EXPECT_TRUE(Download(Chunks({{2, {WriteFile("kernel.bin", payload), 0, int32_t(extent), 0}}})));
  EXPECT_THAT(DownloadCommands(),
              ElementsAre("address 0", MoveCommand(kBootChunkId, offsets_[1]),
                          MoveCommand(kZeroMoveChunkId, 0), "transfer " + std::to_string(extent),
                          MoveCommand(kRootId, offsets_[4] - offsets_[3]), MoveCommand(kDataId, 0),
                          "burn", "reboot"));
  std::vector<int32_t> selected;
  for (uint32_t i = 0; i < done_.targetInfo.chunkCount; ++i) {
    selected.push_back(done_.targetInfo.chunks[i].selected);
  }
  // After the download, only the chosen chunk is flagged as selected in the job's target info.
  EXPECT_THAT(selected, ElementsAre(0, 0, 1, 0, 0));
  EXPECT_EQ(done_.burnLength, int32_t(extent));
  EXPECT_EQ(events_.Bar("download").back(), 100);
  EXPECT_THAT(events_.Outcome(), ElementsAre(OutcomeEvent(Outcome::Succeeded)));
}

// A single-chunk file gets a header built from the target's record of the chunk; its length
// and CRC are the file's when the target's chunk carries a CRC, the target's otherwise.
struct SingleChunkCase {
  const char* name;
  // Index into both chunks_ and the target's chunk table.
  size_t index;
  // Pattern bytes placed after the 128-byte header.
  uint32_t payloadSize;
};

// gtest prints a failing parameter through this overload, showing only the case name.
void PrintTo(const SingleChunkCase& row, std::ostream* os) {
  *os << row.name;
}

class SingleChunkFileTest : public DownloadWorkerTest,
                            public testing::WithParamInterface<SingleChunkCase> {};

TEST_P(SingleChunkFileTest, GetsAHeaderFromTheTarget) {
  const SingleChunkCase& c = GetParam();
  const sim::ChunkDescription& chunk = chunks_[c.index];
  const ChunkInfo& target = job_.targetInfo.chunks[c.index];
  const std::vector<uint8_t> payload = Pattern(c.payloadSize, 42);
  // The same rule as Extent: nextOffset when it is set, else length plus 16.
  const uint32_t extent = target.nextOffset != 0 ? target.nextOffset : target.length + 16;
  ASSERT_TRUE(
      Download(Chunks({{c.index, {WriteFile("chunk.bin", payload), 0, int32_t(extent), 0}}})));

  // Bytes the file does not reach are expected to stay 0xFF up to the extent.
  std::vector<uint8_t> block(extent, 0xFF);
  PutBigEndian(block, 0, chunk.id);
  PutBigEndian(block, 8, target.nextOffset);
  PutText(block, 16, chunk.name);
  PutText(block, 32, chunk.version);
  PutText(block, 48, chunk.extra);
  std::copy(payload.begin(), payload.end(), block.begin() + 128);
  // The CRC must be computed last, after the texts and payload are in place, because it covers
  // bytes 16 through the payload's end. Example: payload 2500 gives length 2612, and the CRC runs
  // over those 2612 bytes.
  if (chunk.withCrc) {
    PutBigEndian(block, 4, c.payloadSize + 112);
    PutBigEndian(block, 12, Crc32Bitwise(kCrcStart, block.data() + 16, c.payloadSize + 112));
  } else {
    // Without a CRC, the length comes from the table's payload size, not the file's, and the CRC
    // field holds NCRC.
    PutBigEndian(block, 4, chunk.payloadSize + 112);
    PutBigEndian(block, 12, NCRC);
  }
  ExpectOnlyChunkChanged(c.index, block);
  EXPECT_EQ(done_.burnLength, int32_t(extent));
}

INSTANTIATE_TEST_SUITE_P(Chunks, SingleChunkFileTest,
                         testing::Values(SingleChunkCase{"WithCrc", 2, 2500},
                                         SingleChunkCase{"Ncrc", 3, 1500},
                                         SingleChunkCase{"LastChunkWithCrc", 4, 900},
                                         SingleChunkCase{"FillsTheBlock", 2, 4096 - 128}),
                         [](const testing::TestParamInfo<SingleChunkCase>& row) {
                           return row.param.name;
                         });

// The bootloader chunk, from an image or from a file of its own, keeps the target's header
// numbers and texts; the bytes after each text's zero byte and after byte 63 are the file's.
class BootChunkTest : public DownloadWorkerTest, public testing::WithParamInterface<uint8_t> {};

TEST_P(BootChunkTest, TakesTheTargetsHeader) {
  const uint8_t headerMatched = GetParam();
  // A different boot name and extra text make it visible that the target's texts win over the
  // file's.
  std::vector<sim::ChunkDescription> other = StandardChunks(5);
  other[0].name = "otherbootname";
  other[0].extra = "x";
  const std::vector<uint8_t> image = sim::BuildImage(other);
  const uint32_t extent = Extent(0);
  // The target's header bytes are written over the block, so the extent must hold at least a full
  // header.
  ASSERT_GE(extent, kChunkHeaderSize);
  const std::vector<uint8_t> file =
      headerMatched != 0 ? image : Slice(image, 0, other[0].payloadSize + 128);
  ASSERT_TRUE(
      Download(Chunks({{0, {WriteFile("boot.bin", file), 0, int32_t(extent), headerMatched}}})));

  // The file's bytes, then the first 16 header bytes as the target's flash holds them.
  std::vector<uint8_t> block(file.begin(),
                             file.begin() + long(std::min<size_t>(file.size(), extent)));
  // A file shorter than the extent is padded with 0xFF, and one longer is cut at the extent.
  block.resize(extent, 0xFF);
  for (size_t i = 0; i < 16; ++i) {
    // Id, length, nextOffset and CRC are taken from the flash as it stood before the download.
    block[i] = flash_[i];
  }
  PutText(block, 16, chunks_[0].name);
  PutText(block, 32, chunks_[0].version);
  PutText(block, 48, chunks_[0].extra);
  ExpectOnlyChunkChanged(0, block);
}

INSTANTIATE_TEST_SUITE_P(Sources, BootChunkTest, testing::Values(uint8_t{1}, uint8_t{0}),
                         [](const testing::TestParamInfo<uint8_t>& row) {
                           return row.param != 0 ? "FromImage" : "FromItsOwnFile";
                         });

TEST_F(DownloadWorkerTest, AChunkFoundInAnImageIsSentAsTheImageHoldsIt) {
  const std::vector<uint8_t> image = sim::BuildImage(StandardChunks(3));
  const uint32_t extent = Extent(2);
  ASSERT_TRUE(
      Download(Chunks({{2, {WriteFile("new.abs", image), offsets_[2], int32_t(extent), 1}}})));
  ExpectOnlyChunkChanged(2, Slice(image, offsets_[2], extent));
}

TEST_F(DownloadWorkerTest, TwoChosenChunksMoveTheBarOnceToAHundred) {
  const std::vector<uint8_t> image = sim::BuildImage(StandardChunks(3));
  const std::string path = WriteFile("new.abs", image);
  const ChunkChoice choice = Chunks({{2, {path, offsets_[2], int32_t(Extent(2)), 1}},
                                     {4, {path, offsets_[4], int32_t(Extent(4)), 1}}});
  ASSERT_TRUE(Download(choice));
  const std::vector<int32_t> bar = events_.Bar("download");
  ASSERT_FALSE(bar.empty());
  EXPECT_TRUE(std::is_sorted(bar.begin(), bar.end()));
  EXPECT_EQ(bar.back(), 100);
  // bytesTotal and burnLength are the sum of the two extents; the bar must only rise and end at
  // 100.
  EXPECT_EQ(done_.bytesTotal, Extent(2) + Extent(4));
  EXPECT_EQ(done_.burnLength, int32_t(Extent(2) + Extent(4)));
}

struct PercentCase {
  // Bytes of earlier chunks already sent.
  uint32_t bytesDone;
  // Size of the chunk in progress.
  uint32_t chunkBytes;
  uint32_t bytesTotal;
  int32_t percent;
  // The rows follow (bytesDone + chunkBytes*percent/100)*100/bytesTotal in uint32. For example,
  // (0x10000 + 0x30000*50/100)*100/0x40000 = 62. A zero total gives 100.
  uint32_t expected;
};

void PrintTo(const PercentCase& row, std::ostream* os) {
  *os << "done " << row.bytesDone << ", block " << row.chunkBytes << ", total " << row.bytesTotal
      << ", " << row.percent << "% of the block";
}

class OverallChunkPercentTest : public testing::TestWithParam<PercentCase> {};

TEST_P(OverallChunkPercentTest, UsesUnsignedThirtyTwoBitArithmetic) {
  const PercentCase& c = GetParam();
  EXPECT_EQ(OverallChunkPercent(c.bytesDone, c.chunkBytes, c.bytesTotal, c.percent), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OverallChunkPercentTest,
    testing::Values(PercentCase{0, 0x10000, 0x40000, 0, 0},
                    PercentCase{0, 0x10000, 0x40000, 100, 25},         // first of two done
                    PercentCase{0x10000, 0x30000, 0x40000, 50, 62},    // middle of the second
                    PercentCase{0x10000, 0x30000, 0x40000, 100, 100},  // both done
                    PercentCase{0x3000000, 0, 0x4000000, 0, 11},       // x100 wraps past 2^32
                    PercentCase{0, 0x3000000, 0x4000000, 100, 10},     // p x size wraps
                    PercentCase{0, 0, 0, 100, 100}));                  // nothing to send

TEST(ChunkHeaderTest, BuildsFromTheTargetsRecord) {
  ChunkInfo chunk{};
  chunk.id = 0x01020304;
  chunk.length = 0x11121314;
  chunk.nextOffset = 0x21222324;
  chunk.crc = 0x31323334;
  std::memset(chunk.name, 0xFF, 48);
  std::strcpy(chunk.name, "abc");
  std::strcpy(chunk.version, "v");
  std::array<uint8_t, kChunkHeaderSize> header{};
  BuildChunkHeader(chunk, header);
  std::vector<uint8_t> expected(kChunkHeaderSize, 0xFF);
  PutBigEndian(expected, 0, chunk.id);
  PutBigEndian(expected, 4, chunk.length);
  PutBigEndian(expected, 8, chunk.nextOffset);
  PutBigEndian(expected, 12, chunk.crc);
  PutText(expected, 16, "abc");
  PutText(expected, 32, "v");
  EXPECT_THAT(header, ElementsAreArray(expected));
}

TEST(ChunkHeaderTest, CopyBootHeaderNeverWritesPastShortData) {
  ChunkInfo chunk{};
  chunk.id = kBootChunkId;
  std::strcpy(chunk.name, "boot");
  std::vector<uint8_t> data(20, 0xAA);
  data.resize(24, 0x77);  // guard bytes outside the span
  CopyBootHeader(chunk, std::span(data).first(20));
  EXPECT_EQ(data[0], 0xE3);
  EXPECT_EQ(std::string(data.begin() + 16, data.begin() + 20), "boot");
  EXPECT_THAT(Slice(data, 20, 4), ElementsAre(0x77, 0x77, 0x77, 0x77));
}

}  // namespace
}  // namespace workflow_test
