/*
 * Finds where the host's last command line starts by taking the latest occurrence of any known
 * command word. It returns the text from there to the next carriage return. If no carriage return
 * follows, that line is incomplete and the result is empty.
 */
#include "support/host_text.h"

namespace test_support {

std::string LastCommand(const std::string& host) {
  size_t last = std::string::npos;
  for (const char* word : {"comtest ", "version -r\r", "address ", "move ", "transfer", "burn\r",
                           "dump", "reboot\r"}) {
    const size_t at = host.rfind(word);
    // Keeps the highest position among all words, so the order of the list does not matter.
    if (at != std::string::npos && (last == std::string::npos || at > last)) {
      last = at;
    }
  }
  if (last == std::string::npos) {
    return {};
  }
  const size_t end = host.find('\r', last);
  // Example: "address 7\rmove 1" gives empty, because "move " starts last but is not ended.
  return end == std::string::npos ? std::string() : host.substr(last, end - last);
}

}  // namespace test_support
