#pragma once

// Small flash pictures and host-side wire bytes for the simulated bootloader's tests.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sim/bootloader.h"
#include "sim/image_builder.h"

namespace sim_test {

using Bytes = std::vector<uint8_t>;

inline constexpr uint32_t kBootId = 0xE3000010;
inline constexpr uint32_t kAppId = 0x01FE0001;
inline constexpr uint32_t kDataId = 0x04FB0100;
inline constexpr uint32_t kTwoMiB = 0x200000;

sim::ChunkDescription Chunk(uint32_t id, std::string name, uint32_t payloadSize, uint32_t extent,
                            uint8_t seed);

// boot (0x4000 bytes at 0), app (0x10000 at 0x4000) and a last data chunk (length 0x1F0, so
// an extent of 0x200 as the box counts it, at 0x14000); seed varies the payloads.
std::vector<sim::ChunkDescription> ThreeChunks(uint8_t seed = 1);

// The image of the chunks, padded with 0xFF to size: a flash that holds them.
Bytes FlashOf(std::span<const sim::ChunkDescription> chunks, uint32_t size);

uint32_t Crc(std::span<const uint8_t> bytes);
Bytes BigEndian(uint32_t value);
Bytes Text(std::string_view text);
Bytes Concat(std::initializer_list<std::span<const uint8_t>> parts);
// Data followed by its CRC, as packages travel.
Bytes WithCrc(std::span<const uint8_t> data);
// A transfer package head: 'H', number, CRC of the number's bytes.
Bytes TransferHead(uint32_t number);
// The host's answer to a dump package: status, number, CRC of both.
Bytes ReturnHead(uint8_t status, uint32_t number);
// A pattern of count bytes that differs from erased flash.
Bytes Pattern(uint32_t count, uint8_t seed);

inline sim::Config VersionConfig(uint32_t version) {
  sim::Config config;
  config.version = version;
  return config;
}

// Talks to a Bootloader byte for byte, as the host does.
class BoxTest : public testing::Test {
 protected:
  void MakeBox(sim::Config config, Bytes flash = FlashOf(ThreeChunks(), kTwoMiB)) {
    flash_ = flash;
    box_ = std::make_unique<sim::Bootloader>(std::move(flash), config);
  }
  Bytes Send(std::span<const uint8_t> bytes) {
    Bytes answer;
    box_->Receive(bytes, answer);
    return answer;
  }
  // Sends the line and its carriage return; expects them echoed and returns what followed.
  Bytes Command(std::string_view line) {
    const Bytes sent = Concat({Text(line), Bytes{'\r'}});
    const Bytes answer = Send(sent);
    EXPECT_GE(answer.size(), sent.size());
    EXPECT_TRUE(std::equal(sent.begin(), sent.end(), answer.begin())) << line;
    return Bytes(answer.begin() + static_cast<ptrdiff_t>(std::min(sent.size(), answer.size())),
                 answer.end());
  }

  Bytes flash_;  // the flash the box was made with
  std::unique_ptr<sim::Bootloader> box_;
};

}  // namespace sim_test
