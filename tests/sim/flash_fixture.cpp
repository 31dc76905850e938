#include "flash_fixture.h"

#include <algorithm>

#include "protocol/crc32.h"

namespace sim_test {

Bytes BuildFlash(const std::vector<TestChunk>& chunks, uint32_t size, uint8_t seed) {
  Bytes flash(size, 0xFF);
  uint32_t offset = 0;
  for (const TestChunk& chunk : chunks) {
    Bytes header(128, 0xFF);
    const uint32_t length = 112 + chunk.payloadSize;
    std::fill(header.begin() + 16, header.begin() + 64, 0);
    std::copy(chunk.name.begin(), chunk.name.end(), header.begin() + 16);
    const Bytes payload = Pattern(chunk.payloadSize, static_cast<uint8_t>(seed + offset / 1024));
    const Bytes covered = Concat({std::span(header).subspan(16), payload});
    const uint32_t crc = chunk.withCrc ? Crc(covered) : 0x4E435243;
    const Bytes numbers = Concat(
        {BigEndian(chunk.id), BigEndian(length), BigEndian(chunk.nextOffset), BigEndian(crc)});
    std::copy(numbers.begin(), numbers.end(), flash.begin() + offset);
    std::copy(covered.begin(), covered.end(), flash.begin() + offset + 16);
    offset += chunk.nextOffset;
  }
  return flash;
}

std::vector<TestChunk> ThreeChunks() {
  return {{kBootId, "boot", 0x1000, 0x4000, false},
          {kAppId, "app", 0x8000, 0x10000},
          {kDataId, "data", 0x1F0 - 112, 0}};
}

uint32_t Crc(std::span<const uint8_t> bytes) {
  return Crc32Bitwise(0xFFFFFFFF, bytes.data(), static_cast<uint32_t>(bytes.size()));
}

Bytes BigEndian(uint32_t value) {
  return {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
          static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
}

Bytes Text(std::string_view text) {
  return {text.begin(), text.end()};
}

Bytes Concat(std::initializer_list<std::span<const uint8_t>> parts) {
  Bytes joined;
  for (const auto part : parts) {
    joined.insert(joined.end(), part.begin(), part.end());
  }
  return joined;
}

Bytes WithCrc(std::span<const uint8_t> data) {
  return Concat({data, BigEndian(Crc(data))});
}

Bytes TransferHead(uint32_t number) {
  return Concat({Bytes{'H'}, WithCrc(BigEndian(number))});
}

Bytes ReturnHead(uint8_t status, uint32_t number) {
  return WithCrc(Concat({Bytes{status}, BigEndian(number)}));
}

Bytes Pattern(uint32_t count, uint8_t seed) {
  Bytes bytes(count);
  uint32_t state = seed * 2654435761U + 1;
  for (uint8_t& byte : bytes) {
    state = state * 1103515245U + 12345U;
    byte = static_cast<uint8_t>(state >> 16);
  }
  return bytes;
}

}  // namespace sim_test
