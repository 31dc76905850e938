#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace cli {

// The parity names the command line takes, as serial parity codes.
std::optional<uint32_t> ParityCode(const std::string& name);

// Sets PortSettings for the run. A COM name selects its number; a device path is given to the
// serial layer as COM1 for this run (through the port map), so the layer keeps its COM numbers.
// False when the port is neither.
bool ChoosePort(const std::string& port, uint32_t baudRate, uint32_t parity);

}  // namespace cli
