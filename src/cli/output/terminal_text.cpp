/*
 * Makes text safe to print by walking it one character at a time: ASCII bytes are judged directly,
 * any byte from 0x80 goes to Utf8Length for a whole well-formed character that is kept unless it
 * is a C1 control, and whatever is not kept goes out byte by byte as \xNN through AppendEscape.
 */
#include "cli/output/terminal_text.h"

#include <cstdint>
#include <cstdio>

namespace cli {
namespace {

// The length of the well-formed UTF-8 character at the start of text (no overlong forms, no
// surrogates, nothing above U+10FFFF); 0 when its first byte does not start one.
size_t Utf8Length(std::string_view text) {
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
  const uint8_t lead = byte(0);
  size_t length = 0;
  uint32_t code = 0;
  // Leads 0xC0 and 0xC1 could only start overlong two-byte forms and leads from 0xF5 would pass
  // U+10FFFF, so none of them starts a character.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0Fu;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07u;
  }
  if (length == 0 || text.size() < length) {
    return 0;
  }
  for (size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) {
      return 0;
    }
    code = (code << 6) | (byte(i) & 0x3Fu);
  }
  // Example: E0 80 80 decodes to 0, below 0x800, so this overlong three-byte form gives 0.
  const uint32_t smallest = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
  const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
  return code < smallest || surrogate || code > 0x10FFFF ? 0 : length;
}

// Whether a well-formed character is a C1 control (U+0080..U+009F).
bool IsC1Control(std::string_view character) {
  return character.size() == 2 && static_cast<uint8_t>(character[0]) == 0xC2 &&
         static_cast<uint8_t>(character[1]) < 0xA0;
}

void AppendEscape(std::string& out, char c) {
  char escape[8];
  std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned>(static_cast<uint8_t>(c)));
  out += escape;
}

}  // namespace

std::string Escaped(std::string_view text, std::string_view kept) {
  std::string out;
  while (!text.empty()) {
    const auto first = static_cast<uint8_t>(text[0]);
    size_t length = 1;
    // kept only rescues bytes below 0x80, such as '\n'; for higher bytes this value is replaced
    // below.
    bool printable = (first >= 0x20 && first < 0x7F) || kept.find(text[0]) != std::string::npos;
    if (first >= 0x80) {
      const size_t character = Utf8Length(text);
      printable = character != 0 && !IsC1Control(text.substr(0, character));
      // A malformed sequence advances a single byte, so the next is judged afresh: C3 41 gives
      // \xC3 then 'A'.
      length = character != 0 ? character : 1;
    }
    if (printable) {
      out.append(text.substr(0, length));
    } else {
      for (const char c : text.substr(0, length)) {
        AppendEscape(out, c);
      }
    }
    text.remove_prefix(length);
  }
  return out;
}

}  // namespace cli
