#pragma once

// Small helpers the parts of the simulated bootloader share to build and read wire bytes.

#include <cstdint>
#include <span>
#include <vector>

#include "protocol/big_endian.h"

namespace sim::wire {

using Bytes = std::vector<uint8_t>;

inline constexpr uint32_t kPackageSize = 1024;

inline void AppendU32(Bytes& out, uint32_t value) {
  const auto encoded = U32BE(value);
  out.insert(out.end(), encoded.begin(), encoded.end());
}

inline uint32_t U32At(std::span<const uint8_t> bytes, size_t offset) {
  return ReadU32BE(bytes.subspan(offset, 4).data());
}

// CRC-32/MPEG-2 from the start value 0xFFFFFFFF, as every CRC on the line.
uint32_t Crc(std::span<const uint8_t> bytes);

// A number and the CRC of its four bytes as they are sent: the layout of a transfer's package
// head (after its 'H') and of its confirmation.
void AppendNumberWithCrc(Bytes& out, uint32_t number);

// Takes one from a fault's count of remaining occurrences; true while it lasts.
inline bool TakeOne(int& remaining) {
  if (remaining <= 0) {
    return false;
  }
  --remaining;
  return true;
}

}  // namespace sim::wire
