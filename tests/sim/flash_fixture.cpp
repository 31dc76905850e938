/*
 * Builds the tests' inputs: chunk descriptions, the flash image holding them, and the host's side
 * of the wire format, where numbers go big-endian and a package carries a CRC32 of its bytes
 * behind it. The wire helpers compose through Concat, so WithCrc, TransferHead and ReturnHead are
 * each a few joined spans.
 */
#include "flash_fixture.h"

#include "protocol/crc32.h"

namespace sim_test {

sim::ChunkDescription Chunk(uint32_t id, std::string name, uint32_t payloadSize, uint32_t extent,
                            uint8_t seed) {
  sim::ChunkDescription chunk;
  chunk.id = id;
  chunk.name = std::move(name);
  chunk.payloadSize = payloadSize;
  chunk.extent = extent;
  chunk.payloadSeed = seed;
  return chunk;
}

std::vector<sim::ChunkDescription> ThreeChunks(uint8_t seed) {
  // Seeds step by one so each chunk's payload differs; the data payload is 0x1F0 - 112 = 0x180
  // bytes, which the probe test reads back as a chunk length of 0x1F0.
  std::vector<sim::ChunkDescription> chunks = {Chunk(kBootId, "boot", 0x1000, 0x4000, seed),
                                               Chunk(kAppId, "app", 0x8000, 0x10000, seed + 1),
                                               Chunk(kDataId, "data", 0x1F0 - 112, 0, seed + 2)};
  chunks[0].version = "V1.00";
  // Only the boot chunk gets a version string, and only it goes without a CRC.
  chunks[0].withCrc = false;
  return chunks;
}

Bytes FlashOf(std::span<const sim::ChunkDescription> chunks, uint32_t size) {
  Bytes flash = sim::BuildImage(chunks);
  // resize pads with 0xFF up to size, but cuts the image when it is larger than size.
  flash.resize(size, 0xFF);
  return flash;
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
  // The CRC covers only the number's four bytes, not the leading 'H'.
  return Concat({Bytes{'H'}, WithCrc(BigEndian(number))});
}

Bytes ReturnHead(uint8_t status, uint32_t number) {
  return WithCrc(Concat({Bytes{status}, BigEndian(number)}));
}

Bytes Pattern(uint32_t count, uint8_t seed) {
  Bytes bytes(count);
  // Unsigned arithmetic wraps mod 2^32; byte i is bits 16 to 23 of the state after i + 1 linear
  // congruential steps, so equal seeds give equal bytes.
  uint32_t state = seed * 2654435761U + 1;
  for (uint8_t& byte : bytes) {
    state = state * 1103515245U + 12345U;
    byte = static_cast<uint8_t>(state >> 16);
  }
  return bytes;
}

}  // namespace sim_test
