/*
 * Sends command text one byte at a time and reads each echo before the next byte, so a lost or
 * altered byte stops the send at once.
 */
#include "protocol/command.h"

#include "serial/serial_port.h"

int32_t SendCommand(Link& link, const uint8_t* text, int32_t length, int32_t budget) {
  SerialPort& port = link.Port();
  for (int32_t i = 0; i < length; ++i) {
    if (ComWrite(port, &text[i], 1) != 1) {
      return RC_SEND_DATA_ERROR;
    }
    uint8_t echo = 0;
    if (!ComRead(port, &echo, 1, budget)) {
      return RC_READ_DATA_ERROR;
    }
    if (echo != text[i]) {
      return RC_ECHO_MISMATCH;
    }
  }
  return RC_SUCCESS;
}

int32_t SendCommand(Link& link, std::string_view text, int32_t budget) {
  return SendCommand(link, reinterpret_cast<const uint8_t*>(text.data()),
                     static_cast<int32_t>(text.size()), budget);
}

int32_t SendCommandLine(Link& link, std::string_view line) {
  link.Sleep(kCommandPauseMs);
  // Bytes left in the queue would otherwise be read as the first echoes.
  ComFlush(link.Port());
  return SendCommand(link, line, kEchoBudget);
}
