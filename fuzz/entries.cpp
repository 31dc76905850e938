/*
 * Registers the seven fuzz targets by name, each with its entry and seed list, and looks one up by
 * name.
 */
#include "fuzz/entries.h"

#include <algorithm>
#include <array>

#include "fuzz/seeds.h"

namespace fuzz {
namespace {

constexpr std::array<FuzzTarget, 7> kTargets = {{
    {"target_info", RunTargetInfo, TargetInfoSeeds},
    {"transfer", RunTransfer, TransferSeeds},
    {"burn", RunBurn, BurnSeeds},
    {"dump_plain", RunDumpPlain, DumpPlainSeeds},
    {"dump_packets", RunDumpPackets, DumpPacketsSeeds},
    {"image_walk", RunImageWalk, ImageWalkSeeds},
    {"settings", RunSettings, SettingsSeeds},
}};

}  // namespace

std::span<const FuzzTarget> FuzzTargets() {
  return kTargets;
}

// Matches names by their characters, not by pointer, and returns a pointer into the static table,
// which outlives every caller.
const FuzzTarget* FindFuzzTarget(std::string_view name) {
  const auto found = std::ranges::find(
      kTargets, name, [](const FuzzTarget& target) { return std::string_view(target.name); });
  return found != kTargets.end() ? &*found : nullptr;
}

std::filesystem::path RegressionFolder(std::string_view name) {
  return std::filesystem::path(STBFLASH_FUZZ_FOLDER) / "regressions" / name;
}

}  // namespace fuzz
