#pragma once

// The command lines the simulated bootloader understands, parsed from one line without its
// carriage return.

#include <cstdint>
#include <optional>
#include <string_view>

namespace sim {

struct ParsedCommand {
  enum class Kind {
    Comtest,
    Version,
    Address,
    Move,
    Transfer,
    TransferRaw,
    Burn,
    DumpPlain,
    DumpPackets,
    Reboot
  };
  Kind kind;
  uint32_t first = 0;   // comtest length, address, chunk id, dump address
  uint32_t second = 0;  // move size, dump count
  int32_t length = 0;   // transfer and transferraw block length
};

// Words separated by single blanks, numbers in decimal (only the transfer lengths may carry a
// minus sign); anything else is not a command.
std::optional<ParsedCommand> ParseCommand(std::string_view line);

}  // namespace sim
