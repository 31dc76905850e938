#pragma once

#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_input.h"

namespace fuzz {

// One input of a fuzz target. Each entry runs the code under test on the input, checks the
// invariants that must hold whatever the input (Require), and says whether the run ended in
// success: the exchange completed, the image held the chunk, the settings loaded.
//
// The protocol entries take a few leading bytes for the host's side (form, sizes, the cancel
// call that answers 1) and hand the rest to a FuzzedBox as the box's answers.
using Entry = bool (*)(Input input);

// ReadTargetInfo. Input: the protocol version before the exchange (1 byte), the box's stream.
bool RunTargetInfo(Input input);
// Transfer under protocol version 16, 32 or 33, or TransferRaw. Input: the form (1 byte), the
// block length (2 bytes, signed), the cancel call (1 byte, 0 for none), the box's stream.
bool RunTransfer(Input input);
// Burn. Input: the total (4 bytes, signed), the box's stream.
bool RunBurn(Input input);
// Dump under protocol version 16. Input: the buffer size (2 bytes), the cancel call (1 byte),
// the box's stream.
bool RunDumpPlain(Input input);
// Dump under protocol version 32 or 33. Input: the version (1 byte: even 32, odd 33), the
// buffer size (2 bytes), the cancel call (1 byte), the box's stream.
bool RunDumpPackets(Input input);
// FindChunkInImage. Input: the wanted chunk id (4 bytes), the file's content.
bool RunImageWalk(Input input);
// ParseSettings and the "[COMn]:" lookup for every port. Input: the file's content. Success
// is a load that also maps a port.
bool RunSettings(Input input);

struct FuzzTarget {
  const char* name;
  Entry entry;
  // Inputs that succeed: the fuzzer starts from them, and the replay test checks that they do.
  std::vector<Bytes> (*seeds)();
};

std::span<const FuzzTarget> FuzzTargets();
// nullptr when no target has the name.
const FuzzTarget* FindFuzzTarget(std::string_view name);

// Where the inputs that once broke a target are kept: fuzz/regressions/<name>/.
std::filesystem::path RegressionFolder(std::string_view name);

}  // namespace fuzz
