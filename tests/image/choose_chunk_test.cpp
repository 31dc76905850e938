/*
 * Tests JudgeChunkFile, which decides whether a file the user picked may go into one chunk of the
 * target. The verdict is either a selection (path, offset, length, and whether the chunk was found
 * by its header inside an image) or a refusal. The fixture holds the target's chunk table and its
 * bootloader version text, and Judge passes both with a path. Every verdict becomes a text through
 * Described, so expected and actual verdicts compare as strings and print readably on failure.
 * Image files are built from image_test layouts, and the size table pins the thresholds between a
 * single-chunk file, a too-large file and an image.
 */
#include "image/choose_chunk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <variant>
#include <vector>

#include "image_files.h"
#include "support/temp_dir.h"

namespace {

using image_test::BaseLayout;
using image_test::Chunk;

// Builds one target table entry. Every byte starts as 0xFF, so fields not set here are not zero.
// Then id, length, nextOffset, an NCRC crc, the name "chunk" and an unselected flag are filled in.
ChunkInfo TargetChunk(uint32_t id, uint32_t length, uint32_t nextOffset) {
  ChunkInfo chunk;
  std::memset(&chunk, 0xFF, sizeof(chunk));
  chunk.id = id;
  chunk.length = length;
  chunk.nextOffset = nextOffset;
  chunk.crc = NCRC;
  std::strcpy(chunk.name, "chunk");
  chunk.selected = 0;
  return chunk;
}

// The target that the base image was made for, plus two chunks whose sizes make no sense.
std::vector<ChunkInfo> BaseTarget() {
  // Entries 0 to 3 match BaseLayout's ids. Entry 4 has nextOffset 0, so its extent is 0xFFFFFFF0 +
  // 16 = 0x100000000, which is 0 in 32 bits. Entry 5 ends its block at 0x40, inside a 128-byte
  // header.
  return {TargetChunk(0xE3000010, 0x990, 0x1000), TargetChunk(0x04FB0100, 0x1F0, 0x3000),
          TargetChunk(0x01FE0200, 0xC70, 0x2000), TargetChunk(0x02FD0300, 0x570, 0),
          TargetChunk(0x03FC0400, 0xFFFFFFF0, 0),  // extent wraps round in 32 bits
          TargetChunk(0x05FA0600, 0x20, 0x40)};    // extent smaller than a header
}

// What a verdict says, as one comparable text: the selection's fields or the refusal.
std::string Described(const ChunkFileVerdict& verdict) {
  // A refusal becomes "refused N" with the enum's integer value, so a mismatch shows which refusal
  // came back.
  if (const auto* refusal = std::get_if<ChunkFileRefusal>(&verdict)) {
    return "refused " + std::to_string(static_cast<int>(*refusal));
  }
  // Otherwise the variant holds a selection. A missing path prints as "(none)", and headerMatched
  // picks "by header" (found inside an image) or "whole" (the entire file is the chunk).
  const auto& selection = std::get<ChunkSelection>(verdict);
  return selection.path.value_or("(none)") + " at " + std::to_string(selection.offset) + " +" +
         std::to_string(selection.length) +
         (selection.headerMatched != 0 ? " by header" : " whole");
}

std::string Refused(ChunkFileRefusal refusal) {
  return Described(refusal);
}

// Builds the expected selection and passes it through the same Described text, so expectation and
// verdict are compared field by field as one string.
std::string Selected(const std::string& path, uint32_t offset, int32_t length, bool byHeader) {
  return Described(ChunkSelection{.path = path,
                                  .offset = offset,
                                  .length = length,
                                  .headerMatched = static_cast<uint8_t>(byHeader ? 1 : 0)});
}

class ChooseChunkTest : public testing::Test {
 protected:
  // Every test starts with the target bootloader text "V1.00", the version BaseLayout writes into
  // its boot chunk, and with BaseTarget's six entries.
  ChooseChunkTest() {
    SetBootVersionText("V1.00");
    chunks_ = BaseTarget();
  }

  // Zero-fills the array first, then copies at most its size in bytes. A shorter text ends in
  // zeros; a longer one is cut with no terminating zero.
  void SetBootVersionText(const std::string& text) {
    bootVersion_.fill(0);
    std::copy_n(text.begin(), std::min(text.size(), bootVersion_.size()), bootVersion_.begin());
  }

  // chunk is an index into chunks_, not an id. Tests that need another target table replace
  // chunks_ before calling.
  std::string Judge(size_t chunk, const std::string& path) const {
    return Described(JudgeChunkFile(path, chunks_[chunk], bootVersion_));
  }

  // Lives for each test; the Directory refusal case passes its path as the file to open.
  test_support::TempWorkDir dir_;
  std::vector<ChunkInfo> chunks_;
  BootVersionText bootVersion_{};
};

// One row per BaseLayout chunk: item indexes chunks_, and offset and length are where the header
// walk finds that chunk in the image.
struct ImageCase {
  int32_t item;
  uint32_t offset;
  int32_t length;
};

void PrintTo(const ImageCase& row, std::ostream* out) {
  *out << "item " << row.item;
}

TEST(ChunkFileDialog, NamesTheChunk) {
  ChunkInfo kernel = TargetChunk(0x01FE0200, 0x100, 0x1000);
  std::strcpy(kernel.name, "KERNEL");
  // root starts as a copy of kernel, so only the name differs between the two titles.
  ChunkInfo root = kernel;
  // A name that fills its field has no NUL: the title stops at the field's end.
  std::memcpy(root.name, "ROOTFS_0123456789", sizeof root.name);
  EXPECT_EQ(ChunkFileDialogTitle(kernel), "Open a file for chunk KERNEL");
  // The 17-character text was copied only up to the field's size, so the title shows its first 16
  // characters.
  EXPECT_EQ(ChunkFileDialogTitle(root), "Open a file for chunk ROOTFS_012345678");
  EXPECT_STREQ(kChunkFileFilter, "All File(*.*) |*.*|");
}

// Only CannotOpen is an error with an "Error" caption; every other refusal is a warning with an
// empty caption.
TEST(ChunkFileRefusals, TellTheUserInTheirOwnWords) {
  const std::vector<std::pair<ChunkFileRefusal, MessageBoxText>> table{
      {ChunkFileRefusal::CannotOpen, {"Can not open file!", "Error", MessageIcon::Error}},
      {ChunkFileRefusal::ChunkNotFound,
       {"could not find corresponding chunk.", "", MessageIcon::Warning}},
      {ChunkFileRefusal::BootVersionMismatch,
       {"Bootloader version not compatible.", "", MessageIcon::Warning}},
      {ChunkFileRefusal::FileTooLarge,
       {"File is too large for this chunk.", "", MessageIcon::Warning}},
      {ChunkFileRefusal::TargetChunkSizeInvalid,
       {"Chunk size of the target is not valid.", "", MessageIcon::Warning}}};
  for (const auto& [refusal, message] : table) {
    // Streaming message.text makes a failure name the row it came from.
    EXPECT_EQ(RefusalMessage(refusal), message) << message.text;
  }
}

class ChooseFromImage : public ChooseChunkTest, public testing::WithParamInterface<ImageCase> {};

TEST_P(ChooseFromImage, TakesTheChunkFoundByItsHeader) {
  const ImageCase& c = GetParam();
  const std::string image = image_test::WriteImageFile("image.abs", BaseLayout());
  EXPECT_EQ(Judge(static_cast<size_t>(c.item), image), Selected(image, c.offset, c.length, true));
}

// Item 0, the bootloader, takes its whole 0x1000 block. The others report header length + 16: item
// 1 gets 0x1F0 + 16 = 0x200 rather than its 0x3000 extent, and item 3 gets 0x570 + 16 = 0x580.
INSTANTIATE_TEST_SUITE_P(BaseImage, ChooseFromImage,
                         testing::Values(ImageCase{0, 0x0000, 0x1000}, ImageCase{1, 0x1000, 0x200},
                                         ImageCase{2, 0x4000, 0x2000},
                                         ImageCase{3, 0x6000, 0x580}));

// Each kind is a file that makes JudgeChunkFile refuse; most are BaseLayout with one change.
enum class FileKind {
  Missing,
  Directory,
  BadCrcAfterWanted,
  WithoutWanted,
  WrongBootVersion,
  WithoutBootloader,
  LastChunkPastFileEnd,
  SmallFile,
};

struct RefusalCase {
  const char* name;
  size_t chunk;
  FileKind file;
  ChunkFileRefusal refusal;
};

void PrintTo(const RefusalCase& row, std::ostream* out) {
  *out << row.name;
}

class RefusedChoice : public ChooseChunkTest, public testing::WithParamInterface<RefusalCase> {
 protected:
  // Missing and Directory return a path without writing anything. SmallFile writes 0x20 bytes of
  // 0x5A, shorter than a 128-byte header. The remaining kinds change the base layout and fall
  // through to write image.abs.
  std::string MakeFile(FileKind kind) {
    auto layout = BaseLayout();
    switch (kind) {
      case FileKind::Missing:
        return "missing.abs";
      case FileKind::Directory:
        return dir_.Path().string();
      case FileKind::BadCrcAfterWanted:
        // Chunk 3 comes after the wanted chunk 2, so a bad CRC there must still refuse the file.
        layout[3].headerCrc = 0x12345678;
        break;
      case FileKind::WithoutWanted:
        // Removes logo (index 2), the id these cases look for.
        layout.erase(layout.begin() + 2);
        break;
      case FileKind::WrongBootVersion:
        layout[0].version = "V1.01";
        break;
      case FileKind::WithoutBootloader:
        layout.erase(layout.begin());
        break;
      case FileKind::LastChunkPastFileEnd:
        // Without a CRC the huge length is never checked against data, so only chunk 3's block
        // reaching past the file's end can refuse it. BlockPastTheFileEnd asks for that chunk
        // itself.
        layout[3].withCrc = false;
        layout[3].headerLength = 0x100000;
        break;
      case FileKind::SmallFile:
        return image_test::WriteFile("small.bin", std::vector<uint8_t>(0x20, 0x5A));
    }
    return image_test::WriteImageFile("image.abs", layout);
  }
};

TEST_P(RefusedChoice, SaysWhy) {
  const RefusalCase& c = GetParam();
  EXPECT_EQ(Judge(c.chunk, MakeFile(c.file)), Refused(c.refusal));
}

using enum ChunkFileRefusal;

// A missing bootloader chunk is refused as BootVersionMismatch, the same as a different version
// text. The last two rows use the small file, so nothing but the target entry's own sizes can
// refuse.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedChoice,
    testing::Values(
        RefusalCase{"MissingFile", 2, FileKind::Missing, CannotOpen},
        RefusalCase{"Directory", 2, FileKind::Directory, CannotOpen},
        RefusalCase{"BadCrcAfterWantedChunk", 2, FileKind::BadCrcAfterWanted, ChunkNotFound},
        RefusalCase{"ChunkNotInImage", 2, FileKind::WithoutWanted, ChunkNotFound},
        RefusalCase{"BlockPastTheFileEnd", 3, FileKind::LastChunkPastFileEnd, ChunkNotFound},
        RefusalCase{"OtherBootloaderVersion", 2, FileKind::WrongBootVersion, BootVersionMismatch},
        RefusalCase{"NoBootloaderChunk", 2, FileKind::WithoutBootloader, BootVersionMismatch},
        RefusalCase{"TargetExtentWrapsRound", 4, FileKind::SmallFile, TargetChunkSizeInvalid},
        RefusalCase{"TargetExtentBelowAHeader", 5, FileKind::SmallFile, TargetChunkSizeInvalid}),
    image_test::CaseName());

// SingleChunk puts the whole file into the chunk, TooLarge is refused, and Image finds the chunk
// by its header inside the file.
enum class Kind { SingleChunk, TooLarge, Image };

struct SizeCase {
  const char* name;
  size_t chunk;
  uint32_t fileSize;
  Kind kind;
  uint32_t offset = 0;
  int32_t length = 0;
};

void PrintTo(const SizeCase& row, std::ostream* out) {
  *out << row.name;
}

// A file up to the chunk's extent + 128 bytes is a single-chunk file, and it must fit the
// chunk's block; a larger one is searched as an image.
class FileSizeDecides : public ChooseChunkTest, public testing::WithParamInterface<SizeCase> {
 protected:
  // Builds an image of exactly size bytes: a boot chunk with a 0x1000 extent, then one chunk whose
  // extent is size - 0x1000. The second chunk takes wantedId unless the bootloader is wanted, in
  // which case it keeps 0x01FE0200. Either way the wanted chunk is in the image.
  static std::vector<uint8_t> ImageOfSize(uint32_t size, uint32_t wantedId) {
    auto other = Chunk("id=0x01FE0200,name=other,payload=0x100,align=1,ncrc");
    other.id = wantedId == 0xE3000010 ? other.id : wantedId;
    other.extent = size - 0x1000;
    const std::vector<sim::ChunkDescription> layout{
        Chunk("id=0xE3000010,name=boot,version=V1.00,payload=0x100,extent=0x1000"), other};
    return sim::BuildImage(layout);
  }
};

TEST_P(FileSizeDecides, BetweenSingleChunkFileAndImage) {
  const SizeCase& c = GetParam();
  // Chunk 0 is the bootloader and chunk 1 a middle chunk, both with nextOffset 0x10000. Chunk 2 is
  // last, so its extent is 0x8000 + 16 = 0x8010.
  chunks_ = {TargetChunk(0xE3000010, 0x990, 0x10000), TargetChunk(0x01FE0200, 0x100, 0x10000),
             TargetChunk(0x02FD0300, 0x8000, 0)};
  // Files that are not images are plain 0x5A bytes, so their size alone decides between fitting
  // and too large.
  const auto bytes = c.kind == Kind::Image ? ImageOfSize(c.fileSize, chunks_[c.chunk].id)
                                           : std::vector<uint8_t>(c.fileSize, 0x5A);
  // Confirms ImageOfSize really produced fileSize bytes before the threshold is judged.
  ASSERT_EQ(bytes.size(), c.fileSize);
  const std::string file = image_test::WriteFile("chosen.bin", bytes);
  const std::string expected = c.kind == Kind::TooLarge
                                   ? Refused(FileTooLarge)
                                   : Selected(file, c.offset, c.length, c.kind == Kind::Image);
  EXPECT_EQ(Judge(c.chunk, file), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Thresholds, FileSizeDecides,
    testing::Values(
        // A middle chunk, extent 0x10000: its payload gets a 128-byte header in front.
        SizeCase{"MiddleFits", 1, 0x10000 - 128, Kind::SingleChunk, 0, 0x10000},
        SizeCase{"MiddleOneByteOver", 1, 0x10000 - 127, Kind::TooLarge},
        SizeCase{"MiddleAtImageThreshold", 1, 0x10000 + 128, Kind::TooLarge},
        SizeCase{"MiddlePastThresholdIsImage", 1, 0x10000 + 129, Kind::Image, 0x1000, 0x180},
        // The last chunk, length 0x8000: extent 0x8010.
        SizeCase{"LastFits", 2, 0x8010 - 128, Kind::SingleChunk, 0, 0x8010},
        SizeCase{"LastOneByteOver", 2, 0x8010 - 127, Kind::TooLarge},
        SizeCase{"LastAtImageThreshold", 2, 0x8010 + 128, Kind::TooLarge},
        SizeCase{"LastPastThresholdIsImage", 2, 0x8010 + 129, Kind::Image, 0x1000, 0x180},
        // The bootloader chunk carries its own header: the whole extent is the file's.
        SizeCase{"BootloaderFits", 0, 0x10000, Kind::SingleChunk, 0, 0x10000},
        SizeCase{"BootloaderOneByteOver", 0, 0x10001, Kind::TooLarge},
        SizeCase{"BootloaderAtImageThreshold", 0, 0x10000 + 128, Kind::TooLarge},
        SizeCase{"BootloaderPastThresholdIsImage", 0, 0x10000 + 129, Kind::Image, 0, 0x1000}),
    image_test::CaseName());

// imageVersion goes into BaseLayout's boot chunk header; targetVersion goes, zero-padded, into the
// fixture's bootVersion_.
struct VersionCase {
  const char* name;
  std::string imageVersion;  // raw bytes of the image's bootloader version field
  std::string targetVersion;
  bool accepted;
};

void PrintTo(const VersionCase& row, std::ostream* out) {
  *out << row.name;
}

class BootloaderVersion : public ChooseChunkTest,
                          public testing::WithParamInterface<VersionCase> {};

// Looks for chunk 2 (logo), so only the version check can refuse. Acceptance gives the same
// selection as ChooseFromImage.
TEST_P(BootloaderVersion, MustMatchInItsFirstEightBytes) {
  const VersionCase& c = GetParam();
  SetBootVersionText(c.targetVersion);
  auto layout = BaseLayout();
  layout[0].version = c.imageVersion;
  const std::string image = image_test::WriteImageFile("image.abs", layout);
  EXPECT_EQ(Judge(2, image),
            c.accepted ? Selected(image, 0x4000, 0x2000, true) : Refused(BootVersionMismatch));
}

// Only the first eight bytes count, and they are compared raw. A 0xFF at index 6, after the zero
// byte, refuses. One at index 8 is ignored, as is the difference between "ABCDEFGH1" and
// "ABCDEFGH2".
INSTANTIATE_TEST_SUITE_P(
    RawBytes, BootloaderVersion,
    testing::Values(
        VersionCase{"Same", "V1.00", "V1.00", true},
        VersionCase{"OtherText", "V1.01", "V1.00", false},
        VersionCase{"DifferAfterEightBytes", "ABCDEFGH1", "ABCDEFGH2", true},
        VersionCase{"DifferInEighthByte", "ABCDEFG1", "ABCDEFG2", false},
        VersionCase{"NonZeroAfterTheZeroByte", std::string("V1.00\0\xFF", 7), "V1.00", false},
        VersionCase{"NonZeroBeyondEightBytes", std::string("V1.00\0\0\0\xFF", 9), "V1.00", true},
        VersionCase{"BothEmpty", "", "", true}),
    image_test::CaseName());

}  // namespace
