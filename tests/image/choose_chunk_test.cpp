#include "image/choose_chunk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <tuple>
#include <vector>

#include "image_files.h"
#include "support/temp_dir.h"

namespace {

using image_test::BaseLayout;
using image_test::Chunk;

constexpr const char* kFilter = "All File(*.*) |*.*|";

// Answers the file dialog with a scripted path and records every message box.
class ScriptedDialogs final : public DialogService {
 public:
  std::optional<std::string> answer;
  std::vector<std::string> filters;
  std::vector<std::string> titles;
  std::vector<MessageBoxText> messages;

  void ShowMessage(const MessageBoxText& message) override { messages.push_back(message); }
  bool AskYesNo(const MessageBoxText& /*question*/) override {
    ADD_FAILURE() << "no question expected";
    return false;
  }
  std::optional<std::string> AskOpenFile(const std::string& filter,
                                         const std::string& title) override {
    filters.push_back(filter);
    titles.push_back(title);
    return answer;
  }
  std::optional<std::string> AskSaveFile(const std::string&, const std::string&) override {
    ADD_FAILURE() << "no save dialog expected";
    return std::nullopt;
  }
};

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
  return {TargetChunk(0xE3000010, 0x990, 0x1000), TargetChunk(0x04FB0100, 0x1F0, 0x3000),
          TargetChunk(0x01FE0200, 0xC70, 0x2000), TargetChunk(0x02FD0300, 0x570, 0),
          TargetChunk(0x03FC0400, 0xFFFFFFF0, 0),  // extent wraps round in 32 bits
          TargetChunk(0x05FA0600, 0x20, 0x40)};    // extent smaller than a header
}

ChunkSelection EarlierChoice() {
  return ChunkSelection{.path = "earlier.abs", .offset = 0x40, .length = 0x100, .headerMatched = 1};
}

auto Fields(const ChunkSelection& selection) {
  return std::tuple(selection.path, selection.offset, selection.length, selection.headerMatched);
}

class ChooseChunkTest : public testing::Test {
 protected:
  ChooseChunkTest() {
    SetBootVersionText("V1.00");
    SetTarget(BaseTarget());
  }

  void SetBootVersionText(const std::string& text) {
    bootVersion_.fill(0);
    std::copy_n(text.begin(), std::min(text.size(), bootVersion_.size()), bootVersion_.begin());
  }

  void SetTarget(std::vector<ChunkInfo> chunks) {
    chunks_ = std::move(chunks);
    selections_.assign(chunks_.size(), EarlierChoice());
    items_.resize(chunks_.size());
    for (size_t i = 0; i < items_.size(); ++i) {
      items_[i] = static_cast<int32_t>(i);
    }
  }

  bool Choose(int32_t item) {
    return ChooseChunkFile(item, ChunkListModel{chunks_, selections_, items_, bootVersion_},
                           dialogs_);
  }

  test_support::TempWorkDir dir_;
  ScriptedDialogs dialogs_;
  std::vector<ChunkInfo> chunks_;
  std::vector<ChunkSelection> selections_;
  std::vector<int32_t> items_;
  BootVersionText bootVersion_{};
};

struct ImageCase {
  int32_t item;
  uint32_t offset;
  int32_t length;
};

void PrintTo(const ImageCase& row, std::ostream* out) {
  *out << "item " << row.item;
}

TEST_F(ChooseChunkTest, TheFileDialogNamesTheChunk) {
  std::strcpy(chunks_[1].name, "KERNEL");
  // A name that fills its field has no NUL: the title stops at the field's end.
  std::memcpy(chunks_[2].name, "ROOTFS_0123456789", sizeof chunks_[2].name);
  Choose(1);
  Choose(2);
  EXPECT_EQ(dialogs_.titles, (std::vector<std::string>{"Open a file for chunk KERNEL",
                                                       "Open a file for chunk ROOTFS_012345678"}));
}

class ChooseFromImage : public ChooseChunkTest, public testing::WithParamInterface<ImageCase> {};

TEST_P(ChooseFromImage, TakesTheChunkFoundByItsHeader) {
  const ImageCase& c = GetParam();
  const auto layout = BaseLayout();
  dialogs_.answer = image_test::WriteImageFile("image.abs", layout);

  ASSERT_TRUE(Choose(c.item));
  EXPECT_EQ(dialogs_.filters, std::vector<std::string>{kFilter});
  EXPECT_TRUE(dialogs_.messages.empty());
  EXPECT_EQ(Fields(selections_[static_cast<size_t>(c.item)]),
            Fields(ChunkSelection{
                .path = "image.abs", .offset = c.offset, .length = c.length, .headerMatched = 1}));
  for (size_t i = 0; i < selections_.size(); ++i) {
    if (i != static_cast<size_t>(c.item)) {
      EXPECT_EQ(Fields(selections_[i]), Fields(EarlierChoice())) << "chunk " << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(BaseImage, ChooseFromImage,
                         testing::Values(ImageCase{0, 0x0000, 0x1000}, ImageCase{1, 0x1000, 0x200},
                                         ImageCase{2, 0x4000, 0x2000},
                                         ImageCase{3, 0x6000, 0x580}));

enum class FileKind {
  Cancelled,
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
  int32_t item;
  FileKind file;
  const char* message;  // nullptr: none
  const char* caption = "";
  MessageIcon icon = MessageIcon::Warning;
};

void PrintTo(const RefusalCase& row, std::ostream* out) {
  *out << row.name;
}

class RefusedChoice : public ChooseChunkTest, public testing::WithParamInterface<RefusalCase> {
 protected:
  std::optional<std::string> MakeFile(FileKind kind) {
    auto layout = BaseLayout();
    switch (kind) {
      case FileKind::Cancelled:
        return std::nullopt;
      case FileKind::Missing:
        return "missing.abs";
      case FileKind::Directory:
        return dir_.Path().string();
      case FileKind::BadCrcAfterWanted:
        layout[3].headerCrc = 0x12345678;
        break;
      case FileKind::WithoutWanted:
        layout.erase(layout.begin() + 2);
        break;
      case FileKind::WrongBootVersion:
        layout[0].version = "V1.01";
        break;
      case FileKind::WithoutBootloader:
        layout.erase(layout.begin());
        break;
      case FileKind::LastChunkPastFileEnd:
        layout[3].withCrc = false;
        layout[3].headerLength = 0x100000;
        break;
      case FileKind::SmallFile:
        return image_test::WriteFile("small.bin", std::vector<uint8_t>(0x20, 0x5A));
    }
    return image_test::WriteImageFile("image.abs", layout);
  }
};

TEST_P(RefusedChoice, ChangesNothing) {
  const RefusalCase& c = GetParam();
  items_.push_back(9);  // an item whose chunk index is past the target's chunks
  dialogs_.answer = MakeFile(c.file);

  EXPECT_FALSE(Choose(c.item));
  // Items 0 to 5 stand for the target's chunks; only they lead to the file dialog.
  const bool validItem = c.item >= 0 && static_cast<size_t>(c.item) < chunks_.size();
  EXPECT_EQ(dialogs_.filters.size(), validItem ? 1U : 0U);
  std::vector<MessageBoxText> expected;
  if (c.message != nullptr) {
    expected.push_back(MessageBoxText{.text = c.message, .caption = c.caption, .icon = c.icon});
  }
  EXPECT_EQ(dialogs_.messages, expected);
  for (const auto& selection : selections_) {
    EXPECT_EQ(Fields(selection), Fields(EarlierChoice()));
  }
}

constexpr const char* kNotFound = "could not find corresponding chunk.";
constexpr const char* kIncompatible = "Bootloader version not compatible.";
constexpr const char* kBadTargetSize = "Chunk size of the target is not valid.";

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedChoice,
    testing::Values(
        RefusalCase{"NegativeItem", -1, FileKind::SmallFile, nullptr},
        RefusalCase{"ItemPastTheList", 7, FileKind::SmallFile, nullptr},
        RefusalCase{"ItemWithChunkIndexPastTheTarget", 6, FileKind::SmallFile, nullptr},
        RefusalCase{"DialogCancelled", 2, FileKind::Cancelled, nullptr},
        RefusalCase{"MissingFile", 2, FileKind::Missing, "Can not open file!", "Error",
                    MessageIcon::Error},
        RefusalCase{"Directory", 2, FileKind::Directory, "Can not open file!", "Error",
                    MessageIcon::Error},
        RefusalCase{"BadCrcAfterWantedChunk", 2, FileKind::BadCrcAfterWanted, kNotFound},
        RefusalCase{"ChunkNotInImage", 2, FileKind::WithoutWanted, kNotFound},
        RefusalCase{"BlockPastTheFileEnd", 3, FileKind::LastChunkPastFileEnd, kNotFound},
        RefusalCase{"OtherBootloaderVersion", 2, FileKind::WrongBootVersion, kIncompatible},
        RefusalCase{"NoBootloaderChunk", 2, FileKind::WithoutBootloader, kIncompatible},
        RefusalCase{"TargetExtentWrapsRound", 4, FileKind::SmallFile, kBadTargetSize},
        RefusalCase{"TargetExtentBelowAHeader", 5, FileKind::SmallFile, kBadTargetSize}),
    image_test::CaseName());

enum class Outcome { SingleChunk, TooLarge, Image };

struct SizeCase {
  const char* name;
  size_t chunk;
  uint32_t fileSize;
  Outcome outcome;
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
  SetTarget({TargetChunk(0xE3000010, 0x990, 0x10000), TargetChunk(0x01FE0200, 0x100, 0x10000),
             TargetChunk(0x02FD0300, 0x8000, 0)});
  const auto bytes = c.outcome == Outcome::Image ? ImageOfSize(c.fileSize, chunks_[c.chunk].id)
                                                 : std::vector<uint8_t>(c.fileSize, 0x5A);
  ASSERT_EQ(bytes.size(), c.fileSize);
  dialogs_.answer = image_test::WriteFile("chosen.bin", bytes);

  const auto& selection = selections_[c.chunk];
  if (c.outcome == Outcome::TooLarge) {
    EXPECT_FALSE(Choose(static_cast<int32_t>(c.chunk)));
    const std::vector<MessageBoxText> tooLarge{MessageBoxText{
        .text = "File is too large for this chunk.", .caption = "", .icon = MessageIcon::Warning}};
    EXPECT_EQ(dialogs_.messages, tooLarge);
    EXPECT_EQ(Fields(selection), Fields(EarlierChoice()));
    return;
  }
  EXPECT_TRUE(Choose(static_cast<int32_t>(c.chunk)));
  EXPECT_TRUE(dialogs_.messages.empty());
  const uint8_t headerMatched = c.outcome == Outcome::Image ? 1 : 0;
  EXPECT_EQ(Fields(selection), Fields(ChunkSelection{.path = "chosen.bin",
                                                     .offset = c.offset,
                                                     .length = c.length,
                                                     .headerMatched = headerMatched}));
}

INSTANTIATE_TEST_SUITE_P(
    Thresholds, FileSizeDecides,
    testing::Values(
        // A middle chunk, extent 0x10000: its payload gets a 128-byte header in front.
        SizeCase{"MiddleFits", 1, 0x10000 - 128, Outcome::SingleChunk, 0, 0x10000},
        SizeCase{"MiddleOneByteOver", 1, 0x10000 - 127, Outcome::TooLarge},
        SizeCase{"MiddleAtImageThreshold", 1, 0x10000 + 128, Outcome::TooLarge},
        SizeCase{"MiddlePastThresholdIsImage", 1, 0x10000 + 129, Outcome::Image, 0x1000, 0x180},
        // The last chunk, length 0x8000: extent 0x8010.
        SizeCase{"LastFits", 2, 0x8010 - 128, Outcome::SingleChunk, 0, 0x8010},
        SizeCase{"LastOneByteOver", 2, 0x8010 - 127, Outcome::TooLarge},
        SizeCase{"LastAtImageThreshold", 2, 0x8010 + 128, Outcome::TooLarge},
        SizeCase{"LastPastThresholdIsImage", 2, 0x8010 + 129, Outcome::Image, 0x1000, 0x180},
        // The bootloader chunk carries its own header: the whole extent is the file's.
        SizeCase{"BootloaderFits", 0, 0x10000, Outcome::SingleChunk, 0, 0x10000},
        SizeCase{"BootloaderOneByteOver", 0, 0x10001, Outcome::TooLarge},
        SizeCase{"BootloaderAtImageThreshold", 0, 0x10000 + 128, Outcome::TooLarge},
        SizeCase{"BootloaderPastThresholdIsImage", 0, 0x10000 + 129, Outcome::Image, 0, 0x1000}),
    image_test::CaseName());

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

TEST_P(BootloaderVersion, MustMatchInItsFirstEightBytes) {
  const VersionCase& c = GetParam();
  SetBootVersionText(c.targetVersion);
  auto layout = BaseLayout();
  layout[0].version = c.imageVersion;
  dialogs_.answer = image_test::WriteImageFile("image.abs", layout);

  EXPECT_EQ(Choose(2), c.accepted);
  if (c.accepted) {
    EXPECT_TRUE(dialogs_.messages.empty());
    EXPECT_EQ(selections_[2].path, "image.abs");
  } else {
    const std::vector<MessageBoxText> incompatible{
        MessageBoxText{.text = kIncompatible, .caption = "", .icon = MessageIcon::Warning}};
    EXPECT_EQ(dialogs_.messages, incompatible);
    EXPECT_EQ(Fields(selections_[2]), Fields(EarlierChoice()));
  }
}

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
