#pragma once

// Small helpers the parts of the simulated bootloader share to build and read wire bytes.

#include <cstdint>
#include <span>
#include <vector>

namespace sim::wire {

using Bytes = std::vector<uint8_t>;

inline constexpr uint32_t kPackageSize = 1024;

inline void AppendU32(Bytes& out, uint32_t value) {
  out.push_back(static_cast<uint8_t>(value >> 24));
  out.push_back(static_cast<uint8_t>(value >> 16));
  out.push_back(static_cast<uint8_t>(value >> 8));
  out.push_back(static_cast<uint8_t>(value));
}

inline uint32_t U32At(std::span<const uint8_t> bytes, size_t offset) {
  return uint32_t{bytes[offset]} << 24 | uint32_t{bytes[offset + 1]} << 16 |
         uint32_t{bytes[offset + 2]} << 8 | uint32_t{bytes[offset + 3]};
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
