#pragma once

#include <string>
#include <string_view>

namespace platform {

// What the program asks of Windows itself, beside the serial port and files.

// Windows speaks UTF-16 at its calls; the program holds text as UTF-8.
std::wstring WideFromUtf8(std::string_view text);
std::string Utf8FromWide(std::wstring_view text);

// The system's text for an error code, without its line end.
std::string SystemErrorText(unsigned long error);

// Whether the program runs under Wine rather than on Windows.
bool RunningUnderWine();

}  // namespace platform
