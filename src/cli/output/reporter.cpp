/*
 * Maps each Phase to a label and a key through one table indexed by the enum's value, and turns
 * message texts into plain lines.
 */
#include "cli/output/reporter.h"

namespace cli {

namespace {

struct PhaseNames {
  const char* label;
  const char* key;
};

const PhaseNames& NamesOf(Phase phase) {
  // In the order of Phase.
  static constexpr PhaseNames kNames[] = {{"Backup", "backup"},
                                          {"Download to SD-Ram", "download"},
                                          {"Burn Flash", "burn"},
                                          {"Verify", "verify"},
                                          {"Upload", "upload"}};
  // The phase's numeric value is the index, so the table's rows must stay in the order of Phase's
  // values.
  return kNames[static_cast<size_t>(phase)];
}

}  // namespace

const char* PhaseLabel(Phase phase) {
  return NamesOf(phase).label;
}

const char* PhaseKey(Phase phase) {
  return NamesOf(phase).key;
}

std::string PlainLines(const std::string& text) {
  std::string plain;
  for (const char c : text) {
    if (c != '\r') {
      plain.push_back(c);
    }
  }
  // Carriage returns are already gone; trailing line ends go too, but inner ones stay:
  // "a\r\nb\r\n" gives "a\nb".
  while (!plain.empty() && plain.back() == '\n') {
    plain.pop_back();
  }
  return plain;
}

}  // namespace cli
