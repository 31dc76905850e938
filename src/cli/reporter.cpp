/*
 * Names each Phase as a label and as a key, and offers two text helpers.
 */
#include "reporter.h"

namespace cli {

const char* PhaseLabel(Phase phase) {
  switch (phase) {
    case Phase::Backup:
      return "Backup";
    case Phase::Download:
      return "Download to SD-Ram";
    case Phase::Burn:
      return "Burn Flash";
    case Phase::Verify:
      return "Verify";
    case Phase::Upload:
      // Falling out of the switch also gives any unlisted value the Upload text.
      break;
  }
  return "Upload";
}

const char* PhaseKey(Phase phase) {
  switch (phase) {
    case Phase::Backup:
      return "backup";
    case Phase::Download:
      return "download";
    case Phase::Burn:
      return "burn";
    case Phase::Verify:
      return "verify";
    case Phase::Upload:
      break;
  }
  return "upload";
}

bool GrewByDots(const std::string& before, const std::string& now) {
  // True when now is before plus only dots, e.g. "Erasing" to "Erasing..."; an empty before never
  // counts.
  return !before.empty() && now.starts_with(before) &&
         now.find_first_not_of('.', before.size()) == std::string::npos;
}

std::string PlainLines(const std::string& text) {
  std::string plain;
  for (const char c : text) {
    if (c != '\r') {
      plain.push_back(c);
    }
  }
  // Example: "a\r\nb\r\n\n" becomes "a\nb".
  while (!plain.empty() && plain.back() == '\n') {
    plain.pop_back();
  }
  return plain;
}

}  // namespace cli
