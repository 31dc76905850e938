#pragma once

#include <array>
#include <cstdint>

// CRC-32/MPEG-2: polynomial 0x04C11DB7, most significant bit first, no reflection. Every
// caller starts from 0xFFFFFFFF and uses the result without a final inversion.
inline constexpr uint32_t kCrcPolynomial = 0x04C11DB7;
inline constexpr uint32_t kCrcStart = 0xFFFFFFFF;

constexpr uint32_t Crc32Bitwise(uint32_t start, const uint8_t* bytes, uint32_t length) {
  uint32_t crc = start;
  for (uint32_t i = 0; i < length; ++i) {
    crc ^= uint32_t{bytes[i]} << 24;
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc & 0x80000000U) != 0 ? (crc << 1) ^ kCrcPolynomial : crc << 1;
    }
  }
  return crc;
}

// Entry i is the CRC of the byte 0 started from i << 24.
constexpr std::array<uint32_t, 256> BuildCrcTable() {
  std::array<uint32_t, 256> table{};
  constexpr uint8_t kZero = 0;
  for (uint32_t i = 0; i < table.size(); ++i) {
    table[i] = Crc32Bitwise(i << 24, &kZero, 1);
  }
  return table;
}

inline constexpr std::array<uint32_t, 256> crcTable = BuildCrcTable();

// Table-driven. A length of 0 or less returns start.
uint32_t Crc32Update(uint32_t start, const uint8_t* bytes, int32_t length);
