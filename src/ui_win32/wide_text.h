#pragma once

#include <string>
#include <string_view>

// Texts are UTF-8 inside the program and UTF-16 at every Windows call.

std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view wide);
// Bytes that stand for Latin-1 characters, such as the chunk names a box sends.
std::wstring WidenLatin1(std::string_view bytes);
