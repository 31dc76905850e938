#pragma once

#include <cstdint>
#include <string>

#include "errors/error_record.h"

namespace test_support {

// The four-line text of a failure, as a message box shows it and the error log holds it.
std::string ErrorBlock(Operation operation, Step step, int32_t code, const char* remark = "");

// Text as Windows writes a text file: every line ends with a carriage return and a line feed.
std::string WindowsLines(const std::string& text);

// Text as a file written in text mode holds it on this system: on Windows every line ends with
// a carriage return and a line feed.
std::string AsTextFile(const std::string& text);

}  // namespace test_support
