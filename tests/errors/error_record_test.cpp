/*
 * Checks ErrorLog and the helpers that turn its numbers into text. Each RecordError keeps the
 * record in memory and appends a four-line block (Module, Operate, Error, Remark) to the error log
 * file in a fresh temporary folder. GetErrorText formats the last record, returns its code and
 * then clears it, so a second call gives the empty record and RC_SUCCESS; TakeError clears it the
 * same way but returns the raw record. FirstError keeps the job's earliest failure until
 * ForgetFirstError. The Lookup functions map numbers to names and report false for numbers outside
 * their tables.
 */
#include "errors/error_record.h"

#include <gtest/gtest.h>

#include <string>

#include "support/error_block.h"
#include "support/temp_dir.h"

namespace {

// dir_ is declared before errors_, so the temporary folder is built before the log and outlives
// it; Log() reads kErrorLogName from that folder.
class ErrorRecordTest : public testing::Test {
 protected:
  std::string Log() const { return dir_.ReadFile(kErrorLogName); }
  test_support::TempWorkDir dir_;
  ErrorLog errors_;
};

// The buffer is read as a C string, so the text ends at its first NUL.
std::string Text(ErrorText& text) {
  return text.data();
}

TEST_F(ErrorRecordTest, OneFailureAppendsItsFourLines) {
  errors_.RecordError(OP_ADDRESS, STEP_CHECK_RESULT, RC_TARGET_ERROR);
  EXPECT_EQ(Log(), test_support::AsTextFile("Module:\t\taddress\nOperate:\tCheck result\n"
                                            "Error:\t\tTarget return error when oprate!\n"
                                            "Remark:\t\t\n"));
}

TEST_F(ErrorRecordTest, TwoFailuresLeaveTwoBlocksAndTheTextOfTheSecond) {
  errors_.RecordError(OP_COMTEST, STEP_CONNECT_STB, RC_TARGET_NOT_CONNECTED);
  errors_.RecordError(OP_VERSION, STEP_READ_DATA, RC_READ_TIMEOUT, "Read 4B CRC");
  const std::string second =
      "Module:\t\tversion\nOperate:\tRead data\nError:\t\tTime out when read data!\n"
      "Remark:\t\tRead 4B CRC\n";
  EXPECT_EQ(Log(), test_support::AsTextFile(
                       "Module:\t\tcomtest\nOperate:\tConnect STB\n"
                       "Error:\t\tTarget not connect or target is error status!\nRemark:\t\t\n" +
                       second));

  ErrorText text;
  EXPECT_EQ(errors_.GetErrorText(text), RC_READ_TIMEOUT);
  EXPECT_EQ(Text(text), second);
}

// The cleared record is all zeros, which prints as operation "comtest", step "Send command" and
// "Success!".
TEST_F(ErrorRecordTest, SecondGetErrorTextGivesTheEmptyRecord) {
  errors_.RecordError(OP_BURN, STEP_BURN, RC_BURN_ERROR);
  ErrorText text;
  EXPECT_EQ(errors_.GetErrorText(text), RC_BURN_ERROR);
  EXPECT_EQ(errors_.GetErrorText(text), RC_SUCCESS);
  EXPECT_EQ(Text(text),
            "Module:\t\tcomtest\nOperate:\tSend command\nError:\t\tSuccess!\nRemark:\t\t\n");
}

// Only remark1 reaches the printed Remark line; the other two remarks stay in the record.
TEST_F(ErrorRecordTest, KeepsAllThreeRemarksButPrintsOnlyTheFirst) {
  errors_.RecordError(OP_DUMP, STEP_READ_DATA, RC_READ_TIMEOUT, "one", "two", "three");
  const ErrorRecord taken = errors_.TakeError();
  EXPECT_STREQ(taken.remark1, "one");
  EXPECT_STREQ(taken.remark2, "two");
  EXPECT_STREQ(taken.remark3, "three");
  EXPECT_EQ(errors_.LastError().code, 0);
  EXPECT_EQ(Log().find("two"), std::string::npos);
}

// The later reboot failure does not replace the first one, and TakeError clears only the last
// record, not the first.
TEST_F(ErrorRecordTest, FirstErrorIsTheJobsFailureUntilForgotten) {
  EXPECT_FALSE(errors_.FirstError());
  errors_.RecordError(OP_TRANSFER, STEP_READ_RESULT, RC_READ_TIMEOUT, "Package 3");
  errors_.RecordError(OP_REBOOT, STEP_SEND_COMMAND, RC_SEND_COMMAND_ERROR);
  errors_.TakeError();
  ASSERT_TRUE(errors_.FirstError());
  const ErrorFields first = DescribeError(*errors_.FirstError());
  EXPECT_EQ(first.module, "transfer");
  EXPECT_EQ(first.operate, "Read result");
  EXPECT_EQ(first.error, "Time out when read data!");
  EXPECT_EQ(first.remark, "Package 3");

  errors_.ForgetFirstError();
  EXPECT_FALSE(errors_.FirstError());
  errors_.RecordError(OP_BURN, STEP_BURN, RC_BURN_ERROR);
  EXPECT_EQ(errors_.FirstError()->operation, OP_BURN);
}

// Operation 11, step 9 and code 24 each lie just past the end of their tables, so those fields
// print empty instead of failing.
TEST_F(ErrorRecordTest, OutOfTableNumbersPrintAsEmptyNames) {
  const ErrorRecord record{11, 9, 24, "r", "", ""};
  ErrorText text;
  FormatError(text, record);
  EXPECT_EQ(Text(text), "Module:\t\t\nOperate:\t\nError:\t\t\nRemark:\t\tr\n");
}

// The 600-character remark is stored as 255 characters. The printed line is also capped at 255: 9
// for "Remark:\t\t", 245 x's and the newline, so the line still ends.
TEST_F(ErrorRecordTest, LongRemarkIsCutAndItsLineStillEnds) {
  const std::string remark(600, 'x');
  errors_.RecordError(OP_MOVE, STEP_READ_RESULT, RC_READ_TIMEOUT, remark.c_str());
  EXPECT_EQ(std::string(errors_.LastError().remark1), std::string(255, 'x'));
  ErrorText text;
  errors_.GetErrorText(text);
  const std::string formatted = Text(text);
  const std::string remarkLine = formatted.substr(formatted.find("Remark:"));
  EXPECT_EQ(remarkLine.size(), 255u);
  EXPECT_EQ(remarkLine.back(), '\n');
  EXPECT_EQ(remarkLine, "Remark:\t\t" + std::string(245, 'x') + "\n");
}

// A directory standing where the log file should be makes the append fail, yet the record is still
// kept in memory.
TEST_F(ErrorRecordTest, UnwritableLogStillStoresTheRecord) {
  std::filesystem::create_directory(dir_.Path() / kErrorLogName);
  errors_.RecordError(OP_REBOOT, STEP_SEND_COMMAND, RC_SEND_COMMAND_ERROR);
  EXPECT_EQ(errors_.LastError().operation, OP_REBOOT);
  EXPECT_EQ(errors_.LastError().code, RC_SEND_COMMAND_ERROR);
}

// Codes 17 and 6 share one text. The three failed lookups all leave the preset "k" in the buffer.
TEST(LookupText, FindsTextsAndLeavesTheBufferAloneOtherwise) {
  NameText name{};
  EXPECT_TRUE(LookupResultText(17, name));
  EXPECT_STREQ(name.data(), "User canceled the operate");
  EXPECT_TRUE(LookupResultText(6, name));
  EXPECT_STREQ(name.data(), "User canceled the operate");
  EXPECT_TRUE(LookupResultText(23, name));
  EXPECT_STREQ(name.data(), "Read data error!");

  name.fill('\0');
  name[0] = 'k';
  EXPECT_FALSE(LookupResultText(24, name));
  EXPECT_FALSE(LookupOperationName(11, name));
  EXPECT_FALSE(LookupStepName(-1, name));
  EXPECT_STREQ(name.data(), "k");

  EXPECT_TRUE(LookupOperationName(5, name));
  EXPECT_STREQ(name.data(), "transferraw");
  EXPECT_TRUE(LookupOperationName(OP_VERIFY, name));
  EXPECT_STREQ(name.data(), "verify");
  EXPECT_TRUE(LookupStepName(8, name));
  EXPECT_STREQ(name.data(), "User operate");
}

// ResultTexts is indexed directly by code, which holds only if entry i carries code i.
TEST(ResultTexts, CodesRunFromZeroInEntryOrder) {
  for (size_t i = 0; i < ResultTexts.size(); ++i) {
    EXPECT_EQ(ResultTexts[i].code, static_cast<int32_t>(i));
  }
  EXPECT_STREQ(ResultTexts[RC_TARGET_REPLY_UNRECOGNIZED].text, "Target return is not recognize!");
  EXPECT_STREQ(ResultTexts[RC_DUMP_LENGTH_ERROR].text, "Error dump len");
}

}  // namespace
