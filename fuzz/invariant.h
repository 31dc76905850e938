#pragma once

namespace fuzz {

// What a broken invariant is handed to. The fuzz programs abort, so that libFuzzer keeps the
// input as a crash; the replay test collects the texts instead and reports them.
using InvariantHandler = void (*)(const char* what);
// nullptr restores the handler that prints the invariant and aborts.
void SetInvariantHandler(InvariantHandler handler);

// A property that every run must keep, whatever the input.
void Require(bool holds, const char* what);

}  // namespace fuzz
