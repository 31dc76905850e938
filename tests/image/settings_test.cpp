/*
 * Checks the settings parser and the helpers built on it. ParseSettings gets table-driven texts
 * and is checked for its outcome and, when it loads, for the fields it fills. LoadSettings,
 * CreateDefaultSettings and SaveVerifySetting work on real files in a fresh TempWorkDir per test,
 * so no test sees another's files. WithVerifySetting is checked both for the exact text it returns
 * and for leaving unchanged whether that text loads. IsMaskedChunk and TransferFormatVersion are
 * checked against records filled by hand or by a load.
 */
#include "image/settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "image_files.h"
#include "support/temp_dir.h"

namespace {

// A file with valid required keys whose masked list is the given text (to the file's end).
std::string WithList(const std::string& list) {
  // The masked-list key comes last, so the given list runs to the end of the text; rows built with
  // it expect format 2 and include-boot 1.
  return "[TRANSFER_FORMAT2]:2\n[Include_Boot]:1\n[Chunk_Masked]:" + list;
}

// Puts a comma after every id, so Ids(3) is "1,2,3,". The parser reads ids as hex, so the pieces
// "10" to "15" count as 0x10 to 0x15.
std::string Ids(int count) {
  std::string list;
  for (int i = 1; i <= count; ++i) {
    list += std::to_string(i) + ",";
  }
  return list;
}

// Copies only the first maskedCount entries, so slots past the count never affect a comparison.
std::vector<uint32_t> MaskedIds(const UpgradeSettingsRecord& settings) {
  return {settings.maskedChunks, settings.maskedChunks + settings.maskedCount};
}

// The fields after loads are compared only when loads is true, so rows that must fail leave them
// defaulted.
struct SettingsCase {
  const char* name;
  std::string text;
  bool loads;
  int32_t transferFormat = 0;
  int32_t includeBootOption = 0;
  std::vector<uint32_t> masked = {};
};

// Lets gtest name a failing row by its name rather than by dumping the whole struct.
void PrintTo(const SettingsCase& row, std::ostream* out) {
  *out << row.name;
}

class ParseSettingsTest : public testing::TestWithParam<SettingsCase> {};

TEST_P(ParseSettingsTest, GivesOutcomeAndFields) {
  const SettingsCase& c = GetParam();
  UpgradeSettingsRecord settings;
  // ASSERT stops the test on a wrong outcome, so the fields of a failed parse are never compared.
  ASSERT_EQ(ParseSettings(c.text, settings), c.loads);
  if (c.loads) {
    EXPECT_EQ(settings.transferFormat, c.transferFormat);
    EXPECT_EQ(settings.includeBootOption, c.includeBootOption);
    EXPECT_EQ(MaskedIds(settings), c.masked);
  }
}

// What Ids(15) parses to: the pieces "10" to "15" are hex, so they read as 0x10 to 0x15, not
// decimal 10 to 15.
const std::vector<uint32_t> kFifteen{1, 2, 3, 4, 5, 6, 7, 8, 9, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15};

// The rows fall into three groups: values of the required keys, finding the keys, and the masked
// list. Worked limits: Include_Boot 99999999999 is expected as 2147483647; each list piece beyond
// 32 bits, signed or not, is expected as 0xFFFFFFFF; "-0xFFFFFFFF" is 11 bytes and negates to 1,
// while the 12-byte "+-0xFFFFFFFF" makes the load fail; sixteen ids fail, but Ids(15) + "16" loads
// because bytes after the last comma are dropped.
INSTANTIATE_TEST_SUITE_P(
    Files, ParseSettingsTest,
    testing::Values(
        // The values of the required keys.
        SettingsCase{"ThreeLinesWithSingleComma",
                     "[TRANSFER_FORMAT2]:1\n[Include_Boot]:0\n[Chunk_Masked]:,\n", true, 1, 0},
        SettingsCase{"FormatTwo", "[TRANSFER_FORMAT2]:2\n[Include_Boot]:0\n[Chunk_Masked]:,\n",
                     true, 2, 0},
        SettingsCase{"FormatThree", "[TRANSFER_FORMAT2]:3\n[Include_Boot]:0\n[Chunk_Masked]:,\n",
                     false},
        SettingsCase{"FormatZero", "[TRANSFER_FORMAT2]:0\n[Include_Boot]:0\n[Chunk_Masked]:,\n",
                     false},
        SettingsCase{"FormatWithoutDigits",
                     "[TRANSFER_FORMAT2]:x\n[Include_Boot]:0\n[Chunk_Masked]:,\n", false},
        SettingsCase{"BlankBeforeValue",
                     "[TRANSFER_FORMAT2]: 2[Include_Boot]:1[Chunk_Masked]:", true, 2, 1},
        SettingsCase{"LineEndsTabAndSignBeforeValue",
                     "[TRANSFER_FORMAT2]:\r\n\t+2x[Include_Boot]:\n-1[Chunk_Masked]:", true, 2, -1},
        SettingsCase{"IncludeBootBeyond32Bits",
                     "[TRANSFER_FORMAT2]:1[Include_Boot]:99999999999[Chunk_Masked]:", true, 1,
                     2147483647},
        SettingsCase{"IncludeBootWithoutDigits",
                     "[TRANSFER_FORMAT2]:1[Include_Boot]:on[Chunk_Masked]:", true, 1, 0},
        // Finding the keys.
        SettingsCase{"ReverseOrderOnePerLine",
                     "[Chunk_Masked]:4FB0100,\n[Zip]:1\n[Include_Boot]:1\n[TRANSFER_FORMAT2]:2\n",
                     true,
                     2,
                     1,
                     {0x04FB0100}},
        SettingsCase{"AllOnOneLineAmongText",
                     "x [Include_Boot]:1 y [TRANSFER_FORMAT2]:1 z [Chunk_Masked]:5,",
                     true,
                     1,
                     1,
                     {5}},
        SettingsCase{"FirstOccurrenceCounts",
                     "[TRANSFER_FORMAT2]:1\n[TRANSFER_FORMAT2]:3\n[Include_Boot]:0\n"
                     "[Chunk_Masked]:,",
                     true, 1, 0},
        SettingsCase{"LaterValidOccurrenceDoesNotHelp",
                     "[TRANSFER_FORMAT2]:3\n[TRANSFER_FORMAT2]:1\n[Include_Boot]:0\n"
                     "[Chunk_Masked]:,",
                     false},
        SettingsCase{"LowerCaseKeyIsMissing",
                     "[TRANSFER_FORMAT2]:2\n[include_boot]:1\n[Chunk_Masked]:,", false},
        SettingsCase{"FormatMissing", "[Include_Boot]:1\n[Chunk_Masked]:,", false},
        SettingsCase{"MaskedListMissing", "[TRANSFER_FORMAT2]:2\n[Include_Boot]:1\n", false},
        SettingsCase{"FormatKeyAsLastBytes",
                     "[Include_Boot]:1\n[Chunk_Masked]:,\n[TRANSFER_FORMAT2]:", false},
        SettingsCase{"IncludeBootKeyAsLastBytes",
                     "[TRANSFER_FORMAT2]:2\n[Chunk_Masked]:,\n[Include_Boot]:", false},
        SettingsCase{"MaskedKeyAsLastBytes", WithList(""), true, 2, 1},
        SettingsCase{"WithoutZip", WithList("4FB0100,"), true, 2, 1, {0x04FB0100}},
        SettingsCase{"WithZip", "[Zip]:7\n" + WithList("4FB0100,"), true, 2, 1, {0x04FB0100}},
        // The masked list.
        SettingsCase{"TwoIds", WithList("4FB0100,E3000010,"), true, 2, 1, {0x04FB0100, 0xE3000010}},
        SettingsCase{"LowerCaseWithPrefix",
                     WithList("0x4fb0100,0Xe3000010,"),
                     true,
                     2,
                     1,
                     {0x04FB0100, 0xE3000010}},
        SettingsCase{"NoTrailingComma", WithList("4FB0100"), true, 2, 1},
        SettingsCase{"BytesAfterLastCommaIgnored", WithList("1,2,3"), true, 2, 1, {1, 2}},
        SettingsCase{"EmptyPiece", WithList("1,,2,"), false},
        SettingsCase{
            "CommaRightAfterColonIsPartOfFirstPiece", WithList(",4FB0100,"), true, 2, 1, {0}},
        SettingsCase{"ListRunsOverLineEnds", WithList("1,\n2,\r\n\t3,\n"), true, 2, 1, {1, 2, 3}},
        SettingsCase{"CommaAfterTheListTakesTheNextLine",
                     "[Chunk_Masked]:4FB0100,\n[Zip]:1,\n[Include_Boot]:1\n[TRANSFER_FORMAT2]:2\n",
                     true,
                     2,
                     1,
                     {0x04FB0100, 0}},
        SettingsCase{"PieceWithoutDigits", WithList("x,"), true, 2, 1, {0}},
        SettingsCase{
            "Signs", WithList("-1,+10,-0x10,"), true, 2, 1, {0xFFFFFFFF, 0x10, 0xFFFFFFF0}},
        SettingsCase{"Beyond32Bits",
                     WithList("100000000,-100000000,FFFFFFFF,"),
                     true,
                     2,
                     1,
                     {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}},
        SettingsCase{"PieceOfElevenBytes", WithList("-0xFFFFFFFF,"), true, 2, 1, {1}},
        SettingsCase{"PieceOfTwelveBytes", WithList("+-0xFFFFFFFF,"), false},
        SettingsCase{"BlanksBeforeAPieceDoNotCount",
                     WithList("\r\n0x04FB0100,\r\n -0xFFFFFFFF,"),
                     true,
                     2,
                     1,
                     {0x04FB0100, 1}},
        SettingsCase{"FifteenIds", WithList(Ids(15)), true, 2, 1, kFifteen},
        SettingsCase{"SixteenthIdAfterLastComma", WithList(Ids(15) + "16"), true, 2, 1, kFifteen},
        SettingsCase{"SixteenIds", WithList(Ids(16)), false}),
    image_test::CaseName());

// No setting.txt exists yet, so the first load fails; the file written next is then read from the
// working directory.
TEST(LoadSettings, ReadsSettingTxtOfTheWorkingDirectory) {
  test_support::TempWorkDir dir;
  UpgradeSettingsRecord settings;
  EXPECT_FALSE(LoadSettings(settings));

  dir.WriteFile("setting.txt", "[TRANSFER_FORMAT2]:1\n[Include_Boot]:1\n[Chunk_Masked]:4FB0100,\n");
  ASSERT_TRUE(LoadSettings(settings));
  EXPECT_EQ(settings.transferFormat, 1);
  EXPECT_EQ(settings.includeBootOption, 1);
  EXPECT_EQ(MaskedIds(settings), std::vector<uint32_t>{0x04FB0100});
  // Only ids in the loaded list count as masked.
  EXPECT_TRUE(IsMaskedChunk(settings, 0x04FB0100));
  EXPECT_FALSE(IsMaskedChunk(settings, 0xE3000010));

  // The same record is loaded again from a rewritten file; the empty piece in "1,," makes this
  // load fail.
  dir.WriteFile("setting.txt", "[TRANSFER_FORMAT2]:2\n[Include_Boot]:1\n[Chunk_Masked]:1,,\n");
  EXPECT_FALSE(LoadSettings(settings));
}

// The smallest file that loads: format 1, boot offered, an empty masked list.
constexpr const char* kValid = "[TRANSFER_FORMAT2]:1\n[Include_Boot]:1\n[Chunk_Masked]:\n";

TEST(CreateDefaultSettings, MakesTheFolderAndNeverReplacesAFile) {
  test_support::TempWorkDir dir;
  const std::string path = (dir.Path() / "a" / "b" / "setting.txt").string();
  // The folders a and b do not exist yet, so this passes only if CreateDefaultSettings makes them.
  ASSERT_TRUE(CreateDefaultSettings(path));
  UpgradeSettingsRecord settings;
  EXPECT_TRUE(FindSettings({path}, settings).loaded);

  dir.WriteFile("setting.txt", kValid);
  // A file already there is kept: the call returns false and the bytes stay kValid.
  EXPECT_FALSE(CreateDefaultSettings("setting.txt"));
  EXPECT_EQ(dir.ReadFile("setting.txt"), kValid);
}

// The choice goes into the file the settings came from, wherever it is.
TEST(SaveVerifySetting, RewritesTheFileItIsGiven) {
  test_support::TempWorkDir dir;
  std::filesystem::create_directory(dir.Path() / "sub");
  dir.WriteFile("sub/setting.txt", kValid);
  // The Verify line goes in just before the masked-list key, where a file without one gets it.
  ASSERT_TRUE(SaveVerifySetting("sub/setting.txt", true));
  EXPECT_EQ(dir.ReadFile("sub/setting.txt"),
            "[TRANSFER_FORMAT2]:1\n[Include_Boot]:1\n[Verify]:1\n[Chunk_Masked]:\n");
  // A missing file is not created: the choice is saved only into a file that exists.
  EXPECT_FALSE(SaveVerifySetting("missing.txt", true));
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / "missing.txt"));
}

// "[Verify]:" is optional: an older file loads as before, with the box unticked.
TEST(VerifySetting, IsReadWhenPresent) {
  // The three rows cover a missing Verify key, 1 and 0. A masked count of 1 in each shows the
  // extra line does not break the list that follows.
  constexpr std::string_view kRequired = "[TRANSFER_FORMAT2]:2\n[Include_Boot]:1\n";
  for (const auto& [verify, expected] :
       {std::pair{"", false}, std::pair{"[Verify]:1\n", true}, std::pair{"[Verify]:0\n", false}}) {
    SCOPED_TRACE(verify);
    UpgradeSettingsRecord settings;
    ASSERT_TRUE(
        ParseSettings(std::string(kRequired) + verify + "[Chunk_Masked]:4FB0100,", settings));
    EXPECT_EQ(settings.verifyAfterBurn, expected);
    EXPECT_EQ(settings.maskedCount, 1);
  }
}

// before is the text given to WithVerifySetting and after the exact text expected back.
struct VerifyLineCase {
  const char* name;
  const char* before;
  bool verify;
  const char* after;
};

void PrintTo(const VerifyLineCase& row, std::ostream* out) {
  *out << row.name;
}

class WithVerifySettingTest : public testing::TestWithParam<VerifyLineCase> {};

TEST_P(WithVerifySettingTest, SetsTheKeyAndKeepsEverythingElse) {
  const VerifyLineCase& c = GetParam();
  const std::string after = WithVerifySetting(c.before, c.verify);
  EXPECT_EQ(after, c.after);
  UpgradeSettingsRecord before;
  UpgradeSettingsRecord updated;
  // The original text is parsed too, so a rewrite that made a file load or fail where it did not
  // before is caught.
  const bool loads = ParseSettings(c.before, before);
  ASSERT_EQ(ParseSettings(after, updated), loads) << "a file loads as it did";
  if (loads) {
    EXPECT_EQ(updated.verifyAfterBurn, c.verify);
    // The masked count is compared because the Verify line is inserted ahead of the list, which
    // must still read the same.
    EXPECT_EQ(updated.maskedCount, before.maskedCount);
  }
}

// The new line takes the file's own line end ("\r\n" stays "\r\n"); an existing value, even " 1"
// with a blank, is replaced in place by "0"; a text with no masked-list key gets a line end added
// and the line appended, so "[TRANSFER_FORMAT2]:2" becomes "[TRANSFER_FORMAT2]:2\n[Verify]:1\n".
INSTANTIATE_TEST_SUITE_P(
    Texts, WithVerifySettingTest,
    testing::Values(
        VerifyLineCase{"InsertedBeforeTheMaskedList",
                       "[TRANSFER_FORMAT2]:2\n[Include_Boot]:1\n[Chunk_Masked]:4FB0100,\n", true,
                       "[TRANSFER_FORMAT2]:2\n[Include_Boot]:1\n[Verify]:1\n"
                       "[Chunk_Masked]:4FB0100,\n"},
        VerifyLineCase{"ValueReplacedWhereItStands",
                       "[TRANSFER_FORMAT2]:2\r\n[Verify]: 1\r\n[Include_Boot]:1\r\n"
                       "[Chunk_Masked]:",
                       false,
                       "[TRANSFER_FORMAT2]:2\r\n[Verify]:0\r\n[Include_Boot]:1\r\n"
                       "[Chunk_Masked]:"},
        VerifyLineCase{"WindowsLineEndsKept",
                       "[TRANSFER_FORMAT2]:2\r\n[Include_Boot]:1\r\n[Chunk_Masked]:4FB0100,", true,
                       "[TRANSFER_FORMAT2]:2\r\n[Include_Boot]:1\r\n[Verify]:1\r\n"
                       "[Chunk_Masked]:4FB0100,"},
        VerifyLineCase{"AppendedWithoutAMaskedList", "[TRANSFER_FORMAT2]:2", true,
                       "[TRANSFER_FORMAT2]:2\n[Verify]:1\n"}),
    image_test::CaseName());

TEST(IsMaskedChunk, LooksOnlyAtTheCountedIds) {
  UpgradeSettingsRecord settings;
  settings.maskedChunks[0] = 0x01FE0200;
  settings.maskedChunks[1] = 0x02FD0300;
  settings.maskedChunks[2] = 0x03FC0400;
  // The third slot holds an id but lies past the count, so it must not be found; 0 is not masked
  // either.
  settings.maskedCount = 2;
  EXPECT_TRUE(IsMaskedChunk(settings, 0x01FE0200));
  EXPECT_TRUE(IsMaskedChunk(settings, 0x02FD0300));
  EXPECT_FALSE(IsMaskedChunk(settings, 0x03FC0400));
  EXPECT_FALSE(IsMaskedChunk(settings, 0));
}

// The protocol version the line's jobs start in, as a loaded setting.txt chooses it.
struct FormatCase {
  const char* name;
  std::string formatLines;  // the rest of the file is the required keys
  uint32_t version;
};

void PrintTo(const FormatCase& row, std::ostream* out) {
  *out << row.name;
}

class TransferFormatVersionTest : public testing::TestWithParam<FormatCase> {};

TEST_P(TransferFormatVersionTest, ChoosesTheVersionJobsStartIn) {
  const FormatCase& c = GetParam();
  test_support::TempWorkDir dir;
  // The format lines go first, then the other required keys, and the file is read as setting.txt
  // from the working directory.
  dir.WriteFile("setting.txt", c.formatLines + "[Include_Boot]:1\n[Chunk_Masked]:");
  UpgradeSettingsRecord settings;
  ASSERT_TRUE(LoadSettings(settings));
  EXPECT_EQ(TransferFormatVersion(settings), c.version);
}

// Format 1 gives version 16 and format 2 gives 32; with two format lines the first, " 1", decides,
// though the second says 2.
INSTANTIATE_TEST_SUITE_P(
    Files, TransferFormatVersionTest,
    testing::Values(FormatCase{"OneGivesSixteen", "[TRANSFER_FORMAT2]:1\n", 16},
                    FormatCase{"TwoGivesThirtyTwo", "[TRANSFER_FORMAT2]:2\n", 32},
                    FormatCase{"FirstOccurrenceCounts",
                               "[TRANSFER_FORMAT2]: 1\n[TRANSFER_FORMAT2]:2\n", 16}),
    image_test::CaseName());

}  // namespace
