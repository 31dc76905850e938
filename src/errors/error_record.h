#pragma once

#include <array>
#include <cstdint>
#include <span>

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

// The latest recorded failure; all zeros at start and after ResetError.
extern ErrorRecord lastError;

extern const std::array<CodeText, 10> OperationNames;
extern const std::array<CodeText, 9> StepNames;

// The file every recorded failure is appended to, in the working directory.
inline constexpr const char* kErrorLogName = "ErrorInfo.log";

using NameText = std::array<char, 256>;
using ErrorText = std::array<char, 1024>;

void ResetError();
// Stores the failure in lastError and appends its four-line text to the error log.
// Remarks longer than a record field holds are cut.
void RecordError(int32_t operation, int32_t step, int32_t code, const char* remark1 = "",
                 const char* remark2 = "", const char* remark3 = "");

// 1 and the text copied into output when the code is in the table; 0 and output untouched
// otherwise.
int32_t LookupText(int32_t code, NameText& output, std::span<const CodeText> table);
int32_t LookupResultText(int32_t code, NameText& output);
int32_t LookupOperationName(int32_t code, NameText& output);
int32_t LookupStepName(int32_t code, NameText& output);

// The four lines "Module:", "Operate:", "Error:" and "Remark:" of a record, NUL-terminated.
void FormatError(ErrorText& output, const ErrorRecord& record);
// A copy of lastError, which is then cleared.
ErrorRecord TakeError();
// Takes the last failure, formats it into output and returns its code.
int32_t GetErrorText(ErrorText& output);
