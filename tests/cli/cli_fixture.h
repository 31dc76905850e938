/*
 * Helpers shared by the command-line tests. They provide the settings text, a four-chunk layout
 * that sim::BuildImage turns into image bytes, byte slicing and file writing, and Tool, which runs
 * the built stbflash-cli and returns its status and output. A test first writes kSettings and
 * images into its temporary folder, then starts boxes and calls Tool.
 */
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "sim/image_builder.h"
#include "support/programs.h"

// What the tests of stbflash-cli over pseudo-terminals share.
namespace cli_test {

// The masked id 4FB0100 is the config chunk's id (0x04FB0100), so write-chunks must refuse that
// chunk.
inline constexpr const char* kSettings =
    "[TRANSFER_FORMAT2]: 2\n[Include_Boot]: 1\n[Chunk_Masked]: 4FB0100,\n";

inline sim::ChunkDescription ChunkOf(uint32_t id, const char* name, uint32_t payloadSize,
                                     bool withCrc, uint8_t seed) {
  sim::ChunkDescription chunk;
  chunk.id = id;
  chunk.name = name;
  chunk.version = "V1";
  chunk.payloadSize = payloadSize;
  chunk.withCrc = withCrc;
  chunk.payloadSeed = seed;
  return chunk;
}

// Bootloader 2048 bytes, config 1024 (masked), kernel 4096, data (last).
inline std::vector<sim::ChunkDescription> Chunks(uint8_t seed) {
  // Every chunk gets its own seed, from seed to seed+3; uint8_t wraps around past 255. Only kernel
  // and data carry a CRC, which is why info shows NCRC for the other two.
  return {ChunkOf(0xE3000010, "boot", 1900, false, seed),
          ChunkOf(0x04FB0100, "config", 400, false, uint8_t(seed + 1)),
          ChunkOf(0x01FE0002, "kernel", 3000, true, uint8_t(seed + 2)),
          ChunkOf(0x03FC0004, "data", 1000, true, uint8_t(seed + 3))};
}
inline constexpr size_t kBootExtent = 2048;

// Does not check bounds: from + count must not exceed bytes.size(). Callers assert the flash size
// first.
inline std::vector<uint8_t> Slice(const std::vector<uint8_t>& bytes, size_t from, size_t count) {
  return {bytes.begin() + long(from), bytes.begin() + long(from + count)};
}

inline void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  // Replaces any existing file. A failed write is not reported here; it shows up later as a
  // comparison failure.
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The program's status, standard output and standard error come back together in Finished.
inline test_support::Finished Tool(const std::vector<std::string>& args) {
  return test_support::RunProgram(test_support::BuiltProgram("src/cli/stbflash-cli"), args);
}

}  // namespace cli_test
