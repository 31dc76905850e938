/*
 * Keeps the tile looks in one table indexed by TileState, formats a state's text with its percent,
 * and maps job phases to tile states.
 */
#include "wizard/production_states.h"

#include <array>

namespace {

constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kWhite = 0xFFFFFF;
// Busy states share one colour, so that "not done yet" reads the same whatever the step.
constexpr uint32_t kBusy = 0xFFD54F;

// In TileState order.
constexpr std::array kLooks{
    TileLook{"Waiting for a box", 0xE0E0E0, kBlack},
    TileLook{"Connecting", 0xBBDEFB, kBlack},
    TileLook{"Backing up %", kBusy, kBlack},
    TileLook{"Writing %", kBusy, kBlack},
    TileLook{"Burning %", kBusy, kBlack},
    TileLook{"Verifying %", kBusy, kBlack},
    TileLook{"Done: take the box away", 0x2E7D32, kWhite},
    TileLook{"FAILED", 0xC62828, kWhite},
    TileLook{"Stopped", 0x9E9E9E, kBlack},
};
// Only the count is checked. The entries must also follow TileState's order, since LookOf indexes
// by the state's value.
static_assert(kLooks.size() == static_cast<size_t>(TileState::Stopped) + 1);

}  // namespace

const TileLook& LookOf(TileState state) {
  return kLooks[static_cast<size_t>(state)];
}

std::string TileText(TileState state, int32_t percent) {
  std::string text = LookOf(state).text;
  const size_t mark = text.find('%');
  if (mark != std::string::npos) {
    // The first % becomes the number followed by a spaced %: Writing at 42 reads Writing 42 %.
    // Texts without % ignore the percent.
    text.replace(mark, 1, std::to_string(percent) + " %");
  }
  return text;
}

TileState StateOfPhase(Phase phase) {
  switch (phase) {
    case Phase::Backup:
      return TileState::BackingUp;
    case Phase::Download:
      return TileState::Writing;
    case Phase::Burn:
      return TileState::Burning;
    case Phase::Verify:
    case Phase::Upload:
      return TileState::Verifying;
  }
  // Reached only for a value outside the enumerators.
  return TileState::Writing;
}
