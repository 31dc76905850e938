/*
 * Helpers that build expected texts for failure tests. ErrorBlock fills a zeroed record and
 * formats it as the product's error formatter does. WindowsLines and AsTextFile turn text into
 * what a text-mode file on the current platform would hold.
 */
#include "support/error_block.h"

#include <cstring>

namespace test_support {

std::string ErrorBlock(Operation operation, Step step, int32_t code, const char* remark) {
  ErrorRecord record{};
  record.operation = operation;
  record.step = step;
  record.code = code;
  // The record is zeroed and at most size-1 bytes are copied, so remark1 always ends in a zero
  // byte; longer remarks are cut.
  std::strncpy(record.remark1, remark, sizeof(record.remark1) - 1);
  ErrorText text{};
  FormatError(text, record);
  return text.data();
}

std::string WindowsLines(const std::string& text) {
  std::string lines;
  for (const char c : text) {
    if (c == '\n') {
      // Every '\n' gets a '\r' before it, so input already ending lines in "\r\n" comes out with
      // "\r\r\n".
      lines.push_back('\r');
    }
    lines.push_back(c);
  }
  return lines;
}

std::string AsTextFile(const std::string& text) {
#ifdef _WIN32
  return WindowsLines(text);
#else
  return text;
#endif
}

}  // namespace test_support
