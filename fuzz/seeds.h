#pragma once

#include <vector>

#include "fuzz/fuzz_input.h"

namespace fuzz {

// Complete, successful exchanges and files in each entry's input form (see entries.h).
std::vector<Bytes> TargetInfoSeeds();
std::vector<Bytes> TransferSeeds();
std::vector<Bytes> BurnSeeds();
std::vector<Bytes> DumpPlainSeeds();
std::vector<Bytes> DumpPacketsSeeds();
std::vector<Bytes> ImageWalkSeeds();
std::vector<Bytes> SettingsSeeds();

}  // namespace fuzz
