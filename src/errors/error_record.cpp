#include "errors/error_record.h"

#include <cstdio>
#include <cstring>
#include <string_view>

#include "platform/files.h"

const std::array<CodeText, 11> OperationNames = {{
    {OP_COMTEST, "comtest"},
    {OP_VERSION, "version"},
    {OP_ADDRESS, "address"},
    {OP_MOVE, "move"},
    {OP_TRANSFER, "transfer"},
    {OP_TRANSFERRAW, "transferraw"},
    {OP_SET, "set"},
    {OP_BURN, "burn"},
    {OP_DUMP, "dump"},
    {OP_REBOOT, "reboot"},
    {OP_VERIFY, "verify"},
}};

const std::array<CodeText, 9> StepNames = {{
    {STEP_SEND_COMMAND, "Send command"},
    {STEP_SEND_DATA, "Send data"},
    {STEP_READ_RESULT, "Read result"},
    {STEP_READ_DATA, "Read data"},
    {STEP_CHECK_RESULT, "Check result"},
    {STEP_CHECK_CRC, "Check CRC"},
    {STEP_CONNECT_STB, "Connect STB"},
    {STEP_BURN, "Burn"},
    {STEP_USER_OPERATE, "User operate"},
}};

namespace {

// Copies text into a fixed field, cutting it to fit and always ending it with a NUL.
void CopyRemark(char (&field)[256], const char* text) {
  std::snprintf(field, sizeof field, "%s", text != nullptr ? text : "");
}

// Appends "<label><value>\n" to the text. A line is built in 256 bytes: a value too long for it
// is cut, and the line still ends with its line feed.
void AppendLine(ErrorText& output, const char* label, std::string_view value) {
  char line[256];
  const int wanted = std::snprintf(line, sizeof line, "%s%.*s\n", label,
                                   static_cast<int>(value.size()), value.data());
  if (wanted >= static_cast<int>(sizeof line)) {
    line[sizeof line - 2] = '\n';
  }
  const size_t used = std::strlen(output.data());
  std::snprintf(output.data() + used, output.size() - used, "%s", line);
}

// The code's text in the table; empty when the table has none.
std::string NameIn(int32_t code, std::span<const CodeText> table) {
  NameText name{};
  LookupText(code, name, table);
  return name.data();
}

}  // namespace

bool LookupText(int32_t code, NameText& output, std::span<const CodeText> table) {
  for (const CodeText& entry : table) {
    if (entry.code == code) {
      std::snprintf(output.data(), output.size(), "%s", entry.text);
      return true;
    }
  }
  return false;
}

bool LookupResultText(int32_t code, NameText& output) {
  return LookupText(code, output, ResultTexts);
}

bool LookupOperationName(int32_t code, NameText& output) {
  return LookupText(code, output, OperationNames);
}

bool LookupStepName(int32_t code, NameText& output) {
  return LookupText(code, output, StepNames);
}

ErrorFields DescribeError(const ErrorRecord& record) {
  return {NameIn(record.operation, OperationNames), NameIn(record.step, StepNames),
          NameIn(record.code, ResultTexts),
          std::string(record.remark1, strnlen(record.remark1, sizeof record.remark1))};
}

void FormatError(ErrorText& output, const ErrorRecord& record) {
  output.fill('\0');
  const ErrorFields fields = DescribeError(record);
  AppendLine(output, "Module:\t\t", fields.module);
  AppendLine(output, "Operate:\t", fields.operate);
  AppendLine(output, "Error:\t\t", fields.error);
  AppendLine(output, "Remark:\t\t", fields.remark);
}

void ErrorLog::RecordError(int32_t operation, int32_t step, int32_t code, const char* remark1,
                           const char* remark2, const char* remark3) {
  lastError_.operation = operation;
  lastError_.step = step;
  lastError_.code = code;
  CopyRemark(lastError_.remark1, remark1);
  CopyRemark(lastError_.remark2, remark2);
  CopyRemark(lastError_.remark3, remark3);
  if (!firstError_) {
    firstError_ = lastError_;
  }

  // One block in one piece: jobs of other lines that share the log never split it.
  ErrorText text;
  FormatError(text, lastError_);
  platform::AppendText(logPath_, text.data());
}

ErrorRecord ErrorLog::TakeError() {
  const ErrorRecord taken = lastError_;
  ResetError();
  return taken;
}

int32_t ErrorLog::GetErrorText(ErrorText& output) {
  const ErrorRecord taken = TakeError();
  FormatError(output, taken);
  return taken.code;
}
