/*
 * Builds the transfer benchmarks' image from two chunk descriptions through sim::BuildImage and
 * returns its bytes as a string; each payload is sized so that header and payload fill the chunk's
 * extent.
 */
#include "bench_images.h"

#include "sim/image_builder.h"

namespace bench {
namespace {

constexpr uint32_t kBootExtent = 8 * 1024;
constexpr uint32_t kHeaderSize = 128;

sim::ChunkDescription Chunk(uint32_t id, const char* name, uint32_t payloadSize, uint8_t seed) {
  sim::ChunkDescription chunk;
  chunk.id = id;
  chunk.name = name;
  chunk.version = "V1";
  chunk.payloadSize = payloadSize;
  chunk.payloadSeed = seed;
  return chunk;
}

}  // namespace

std::string BootAndDataImage(uint8_t bootSeed, uint8_t dataSeed) {
  // The payload is the extent less kHeaderSize: the boot chunk gets 8192 − 128 = 8064 bytes, and
  // the data chunk gets 262144 − 8192 − 128 = 253824.
  sim::ChunkDescription boot = Chunk(0xE3000010, "boot", kBootExtent - kHeaderSize, bootSeed);
  boot.withCrc = false;
  const sim::ChunkDescription chunks[] = {
      boot, Chunk(0x01FE0002, "data", kImageSize - kBootExtent - kHeaderSize, dataSeed)};
  const std::vector<uint8_t> image = sim::BuildImage(chunks);
  return {image.begin(), image.end()};
}

}  // namespace bench
