#pragma once

// What the bytes a job moves take on a line paced like the box's: 11 bits a byte (8E1).

#include <cstdint>

namespace bench {

inline constexpr double kBitsPerByte = 11;

inline double LineSeconds(uint64_t bytes, uint32_t baudRate) {
  return static_cast<double>(bytes) * kBitsPerByte / baudRate;
}

// A packet dump (version 32) of size bytes, from its first package on: for each package of
// 1024 bytes, the host's request 'H', the head (number and length), the body, its CRC, and the
// host's return head.
inline uint64_t PacketDumpBytes(uint64_t size) {
  constexpr uint64_t kPackage = 1024;
  constexpr uint64_t kPackageOverhead = 1 + 8 + 4 + 9;
  return size + (size + kPackage - 1) / kPackage * kPackageOverhead;
}

}  // namespace bench
