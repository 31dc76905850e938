#pragma once

#include <array>
#include <cstdint>

// One entry of the three text tables: a code and its NUL-terminated text.
struct CodeText {
  int32_t code;
  char text[256];
};

// What every protocol operation returns; RC_SUCCESS (0) is success. The texts are shown to the
// user and written to the error log exactly as the table in result_codes.cpp holds them.
enum ResultCode : int32_t {
  RC_SUCCESS = 0,
  RC_GENERIC_ERROR = 1,
  RC_CONNECT_PORT_FAILED = 2,
  RC_SEND_DATA_ERROR = 3,
  RC_ECHO_MISMATCH = 4,
  RC_SEND_COMMAND_ERROR = 5,
  RC_USER_CANCELED = 6,
  RC_TARGET_NOT_CONNECTED = 7,
  RC_READ_TIMEOUT = 8,
  RC_CRC_ERROR = 9,
  RC_TARGET_ERROR = 10,
  RC_TARGET_REPLY_UNRECOGNIZED = 11,
  RC_RETRIES_EXHAUSTED = 12,
  RC_BURN_ERROR = 13,
  RC_DUMP_LENGTH_ERROR = 14,
  RC_SDRAM_INI_ERROR = 15,
  RC_OPEN_PORT_FAILED = 16,
  RC_USER_CANCELED_2 = 17,
  RC_OPEN_FILE_ERROR = 18,
  RC_MALLOC_ERROR = 19,
  RC_READ_FILE_ERROR = 20,
  RC_DUMP_ERROR = 21,
  RC_COMTEST_ERROR = 22,
  RC_READ_DATA_ERROR = 23,
};

extern const std::array<CodeText, 24> ResultTexts;
