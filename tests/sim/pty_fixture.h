#pragma once

// The host's end of a pseudo-terminal, set up by hand for tests that talk to a served box.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace sim_test {

// Opens path read-write, non-blocking, in raw mode (no echo, no line editing, no character
// translation); -1 on failure.
int OpenRawPort(const std::string& path);
bool WriteAll(int fd, std::span<const uint8_t> bytes);
// Reads until count bytes have come or timeoutMs has passed; returns what came.
std::vector<uint8_t> ReadBytes(int fd, size_t count, int timeoutMs);

}  // namespace sim_test
