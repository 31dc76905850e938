/*
 * Reads and writes unsigned numbers most significant byte first. The pointers need room for four
 * bytes, or two for ReadU16BE. For example, 0x12345678 becomes 12 34 56 78.
 */
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

// Multi-byte numbers on the line and in chunk headers go most significant byte first.

inline uint32_t ReadU32BE(const uint8_t* bytes) {
  return uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 |
         uint32_t{bytes[3]};
}

inline uint16_t ReadU16BE(const uint8_t* bytes) {
  // The bytes promote to int before the shift, so no bits are lost.
  return static_cast<uint16_t>(bytes[0] << 8 | bytes[1]);
}

inline std::array<uint8_t, 4> U32BE(uint32_t value) {
  return {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
          static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
}

inline void WriteU32BE(uint32_t value, uint8_t* bytes) {
  const auto encoded = U32BE(value);
  std::copy(encoded.begin(), encoded.end(), bytes);
}
