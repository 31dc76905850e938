/*
 * Advances the CRC with one table lookup per byte, top byte first.
 */
#include "protocol/crc32.h"

uint32_t Crc32Update(uint32_t start, const uint8_t* bytes, int32_t length) {
  uint32_t crc = start;
  for (int32_t i = 0; i < length; ++i) {
    crc = (crc << 8) ^ crcTable[(crc >> 24) ^ bytes[i]];
  }
  return crc;
}
