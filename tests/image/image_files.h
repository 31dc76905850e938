#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sim/image_builder.h"

namespace image_test {

// Names a parameterised case after its row's name.
struct CaseName {
  template <class Row>
  std::string operator()(const testing::TestParamInfo<Row>& row) const {
    return row.param.name;
  }
};

// A chunk from its stbimage description; a bad description fails the test.
sim::ChunkDescription Chunk(std::string_view description);

// The image the walk tests start from:
//   0x0000 0xE3000010 boot, version "V1.00", CRC, extent 0x1000
//   0x1000 0x04FB0100 main, CRC, length 0x1F0, extent 0x3000
//   0x4000 0x01FE0200 logo, CRC, extent 0x2000
//   0x6000 0x02FD0300 data, CRC, last, length 0x570
std::vector<sim::ChunkDescription> BaseLayout();

// Writes bytes to a file of the working directory; returns its name.
std::string WriteFile(const std::string& name, std::span<const uint8_t> bytes);
std::string WriteImageFile(const std::string& name, std::span<const sim::ChunkDescription> chunks);

// The 16 bytes of a header text: the text's bytes, then zero bytes.
std::vector<uint8_t> TextBytes(std::string_view text);

}  // namespace image_test
