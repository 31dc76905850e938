#pragma once

#include <string>
#include <string_view>

namespace cli {

// text made safe for a terminal: control bytes (below 0x20 and 0x7F, and the C1 controls
// U+0080..U+009F) and bytes that are not part of well-formed UTF-8 are shown as \xNN, so that a
// name or version from a box or an image never moves the cursor or changes the terminal's
// state. The characters in kept (such as "\n\t" for whole lines of text) stay as they are.
std::string Escaped(std::string_view text, std::string_view kept = {});

}  // namespace cli
