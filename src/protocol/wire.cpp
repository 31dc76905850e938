/*
 * Carries out the steps every bootloader command shares. Fail and UserCanceled write a record into
 * the link's error log just before the caller returns. The send and go-ahead helpers turn a
 * transport failure into one recorded code. The receive helpers hand their poll budget straight to
 * ComRead on the link's port.
 */
#include "protocol/wire.h"

#include "errors/error_record.h"
#include "serial/serial_port.h"

int32_t Fail(Link& link, int32_t operation, int32_t step, int32_t code, const char* remark) {
  link.Errors().RecordError(operation, step, code, remark);
  // The code handed back is the one just recorded, so a step's result and the error log agree.
  return code;
}

bool CancelRequested(const CancelCheck& cancel) {
  // An empty callback is tested before it is called, so a command given no CancelCheck never
  // stops.
  return cancel && cancel() == 1;
}

bool UserCanceled(Link& link, int32_t operation, const CancelCheck& cancel) {
  if (!CancelRequested(cancel)) {
    return false;
  }
  link.Errors().RecordError(operation, STEP_USER_OPERATE, RC_USER_CANCELED);
  return true;
}

void Report(const ProgressCallback& progress, int32_t percent) {
  if (progress) {
    progress(percent);
  }
}

int32_t Percent(int64_t done, int64_t total) {
  // For example, 512 of 1024 gives 50, and 1023 of 1024 gives 99, so 100 shows only once done
  // equals total.
  return static_cast<int32_t>(done * 100 / total);
}

int32_t SendCommandLineFor(Link& link, int32_t operation, std::string_view line) {
  if (SendCommandLine(link, line) != RC_SUCCESS) {
    return Fail(link, operation, STEP_SEND_COMMAND, RC_SEND_COMMAND_ERROR);
  }
  return RC_SUCCESS;
}

int32_t ReceiveGoAhead(Link& link, int32_t operation, int32_t budget) {
  uint8_t answer = 0;
  if (!ReceiveByte(link, answer, budget)) {
    return Fail(link, operation, STEP_READ_RESULT, RC_READ_TIMEOUT);
  }
  // An 'E' (kAnswerError) is treated like any other byte that is not 'O'.
  if (answer != kAnswerOk) {
    return Fail(link, operation, STEP_CHECK_RESULT, RC_TARGET_ERROR);
  }
  return RC_SUCCESS;
}

bool ReceiveByte(Link& link, uint8_t& byte, int32_t budget) {
  return ComRead(link.Port(), &byte, 1, budget);
}

bool ReceiveBytes(Link& link, uint8_t* bytes, int32_t count, int32_t budget) {
  return ComRead(link.Port(), bytes, count, budget);
}

bool ReceiveU32BE(Link& link, uint32_t& value, int32_t budget) {
  uint8_t bytes[4];
  // The four bytes come in one read, so ReadU32BE runs only once all have arrived; on failure
  // value is left untouched.
  if (!ReceiveBytes(link, bytes, 4, budget)) {
    return false;
  }
  value = ReadU32BE(bytes);
  return true;
}
