#include "protocol/command.h"

#include <atomic>

#include "platform/serial_driver.h"
#include "serial/serial_port.h"

namespace {
// Written by the user-interface thread, read by the worker at its next decision point.
std::atomic<int32_t> cancelFlag{0};
}  // namespace

int32_t GetCancelFlag() {
  return cancelFlag.load(std::memory_order_relaxed);
}
void SetCancelFlag(int32_t value) {
  cancelFlag.store(value, std::memory_order_relaxed);
}

int32_t SendCommand(const uint8_t* text, int32_t length, int32_t budget) {
  for (int32_t i = 0; i < length; ++i) {
    if (ComWrite(&text[i], 1) != 1) {
      return RC_SEND_DATA_ERROR;
    }
    uint8_t echo = 0;
    if (ComRead(&echo, 1, budget) != 0) {
      return RC_READ_DATA_ERROR;
    }
    if (echo != text[i]) {
      return RC_ECHO_MISMATCH;
    }
  }
  return RC_SUCCESS;
}

int32_t SendCommand(std::string_view text, int32_t budget) {
  return SendCommand(reinterpret_cast<const uint8_t*>(text.data()),
                     static_cast<int32_t>(text.size()), budget);
}

int32_t SendCommandLine(std::string_view line) {
  platform::Sleep(kCommandPauseMs);
  ComFlush();
  return SendCommand(line, kEchoBudget);
}
