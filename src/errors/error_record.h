#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "errors/result_codes.h"

// The operation that failed: index into OperationNames.
enum Operation : int32_t {
  OP_COMTEST = 0,
  OP_VERSION = 1,
  OP_ADDRESS = 2,
  OP_MOVE = 3,
  OP_TRANSFER = 4,
  OP_TRANSFERRAW = 5,
  OP_SET = 6,
  OP_BURN = 7,
  OP_DUMP = 8,
  OP_REBOOT = 9,
  OP_VERIFY = 10,  // the read-back after a burn, when the user asked for it
};

// The step of the operation that failed: index into StepNames.
enum Step : int32_t {
  STEP_SEND_COMMAND = 0,
  STEP_SEND_DATA = 1,
  STEP_READ_RESULT = 2,
  STEP_READ_DATA = 3,
  STEP_CHECK_RESULT = 4,
  STEP_CHECK_CRC = 5,
  STEP_CONNECT_STB = 6,
  STEP_BURN = 7,
  STEP_USER_OPERATE = 8,
};

struct ErrorRecord {
  int32_t operation;
  int32_t step;
  int32_t code;
  char remark1[256];  // printed as the remark
  char remark2[256];  // stored, never printed
  char remark3[256];  // stored, never printed
};

extern const std::array<CodeText, 11> OperationNames;
extern const std::array<CodeText, 9> StepNames;

// The file every recorded failure is appended to, in the working directory.
inline constexpr const char* kErrorLogName = "ErrorInfo.log";

using NameText = std::array<char, 256>;
using ErrorText = std::array<char, 1024>;

// True and the text copied into output when the code is in the table; false and output
// untouched otherwise.
bool LookupText(int32_t code, NameText& output, std::span<const CodeText> table);
bool LookupResultText(int32_t code, NameText& output);
bool LookupOperationName(int32_t code, NameText& output);
bool LookupStepName(int32_t code, NameText& output);

// The four lines "Module:", "Operate:", "Error:" and "Remark:" of a record, NUL-terminated.
void FormatError(ErrorText& output, const ErrorRecord& record);

// A record's four fields as the message box names them.
struct ErrorFields {
  std::string module;
  std::string operate;
  std::string error;
  std::string remark;
};
ErrorFields DescribeError(const ErrorRecord& record);

// One line's failures: the latest recorded one, and the log file every one is appended to.
class ErrorLog {
 public:
  explicit ErrorLog(std::string logPath = kErrorLogName) : logPath_(std::move(logPath)) {}

  // Stores the failure as the latest and appends its four-line text to the log in one write.
  // Remarks longer than a record field holds are cut.
  void RecordError(int32_t operation, int32_t step, int32_t code, const char* remark1 = "",
                   const char* remark2 = "", const char* remark3 = "");
  // The latest recorded failure; all zeros at start and after ResetError.
  const ErrorRecord& LastError() const { return lastError_; }
  void ResetError() { lastError_ = ErrorRecord{}; }
  // A copy of the latest failure, which is then cleared.
  ErrorRecord TakeError();
  // Takes the latest failure, formats it into output and returns its code.
  int32_t GetErrorText(ErrorText& output);

  // The first failure recorded since the log was made or since ForgetFirstError: the one that
  // ended the job, where later ones come from the steps that close it (such as the reboot).
  const std::optional<ErrorRecord>& FirstError() const { return firstError_; }
  void ForgetFirstError() { firstError_.reset(); }

 private:
  std::string logPath_;
  ErrorRecord lastError_{};
  std::optional<ErrorRecord> firstError_;
};
