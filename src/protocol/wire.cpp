#include "protocol/wire.h"

#include "errors/error_record.h"
#include "serial/serial_port.h"

int32_t Fail(int32_t operation, int32_t step, int32_t code, const char* remark) {
  RecordError(operation, step, code, remark);
  return code;
}

bool CancelRequested(CancelCheck cancel) {
  return cancel != nullptr && cancel() == 1;
}

bool UserCanceled(int32_t operation, CancelCheck cancel) {
  if (!CancelRequested(cancel)) {
    return false;
  }
  RecordError(operation, STEP_USER_OPERATE, RC_USER_CANCELED);
  return true;
}

void Report(ProgressCallback progress, int32_t percent) {
  if (progress != nullptr) {
    progress(percent);
  }
}

int32_t Percent(int64_t done, int64_t total) {
  return static_cast<int32_t>(done * 100 / total);
}

int32_t SendCommandLineFor(int32_t operation, std::string_view line) {
  if (SendCommandLine(line) != RC_SUCCESS) {
    return Fail(operation, STEP_SEND_COMMAND, RC_SEND_COMMAND_ERROR);
  }
  return RC_SUCCESS;
}

int32_t ReceiveGoAhead(int32_t operation, int32_t budget) {
  uint8_t answer = 0;
  if (!ReceiveByte(answer, budget)) {
    return Fail(operation, STEP_READ_RESULT, RC_READ_TIMEOUT);
  }
  if (answer != kAnswerOk) {
    return Fail(operation, STEP_CHECK_RESULT, RC_TARGET_ERROR);
  }
  return RC_SUCCESS;
}

bool ReceiveByte(uint8_t& byte, int32_t budget) {
  return ComRead(&byte, 1, budget) == 0;
}

bool ReceiveBytes(uint8_t* bytes, int32_t count, int32_t budget) {
  return ComRead(bytes, count, budget) == 0;
}

bool ReceiveU32BE(uint32_t& value, int32_t budget) {
  uint8_t bytes[4];
  if (!ReceiveBytes(bytes, 4, budget)) {
    return false;
  }
  value = ReadU32BE(bytes);
  return true;
}
