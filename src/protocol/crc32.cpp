#include "protocol/crc32.h"

std::array<uint32_t, 256> crcTable{};

uint32_t Crc32Bitwise(uint32_t start, const uint8_t* bytes, uint32_t length) {
  uint32_t crc = start;
  for (uint32_t i = 0; i < length; ++i) {
    crc ^= uint32_t{bytes[i]} << 24;
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc & 0x80000000U) != 0 ? (crc << 1) ^ kCrcPolynomial : crc << 1;
    }
  }
  return crc;
}

void BuildCrcTable() {
  constexpr uint8_t kZero = 0;
  for (uint32_t i = 0; i < crcTable.size(); ++i) {
    crcTable[i] = Crc32Bitwise(i << 24, &kZero, 1);
  }
}

uint32_t Crc32Update(uint32_t start, const uint8_t* bytes, int32_t length) {
  uint32_t crc = start;
  for (int32_t i = 0; i < length; ++i) {
    crc = (crc << 8) ^ crcTable[(crc >> 24) ^ bytes[i]];
  }
  return crc;
}
