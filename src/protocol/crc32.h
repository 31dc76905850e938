#pragma once

#include <array>
#include <cstdint>

// CRC-32/MPEG-2: polynomial 0x04C11DB7, most significant bit first, no reflection. Every
// caller starts from 0xFFFFFFFF and uses the result without a final inversion.
inline constexpr uint32_t kCrcPolynomial = 0x04C11DB7;
inline constexpr uint32_t kCrcStart = 0xFFFFFFFF;

extern std::array<uint32_t, 256> crcTable;

uint32_t Crc32Bitwise(uint32_t start, const uint8_t* bytes, uint32_t length);
void BuildCrcTable();
// Table-driven; BuildCrcTable must have run. A length of 0 or less returns start.
uint32_t Crc32Update(uint32_t start, const uint8_t* bytes, int32_t length);
