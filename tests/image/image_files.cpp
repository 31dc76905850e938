/*
 * Helpers shared by the image tests: chunks parsed from description text, the base layout they
 * start from, and files written by name.
 */
#include "image_files.h"

#include <gtest/gtest.h>

#include <fstream>

namespace image_test {

sim::ChunkDescription Chunk(std::string_view description) {
  std::string error;
  auto chunk = sim::ParseChunkDescription(description, error);
  // A bad description is reported as a non-fatal failure with the parser's reason, and a default
  // chunk is returned so the test runs on.
  if (!chunk) {
    ADD_FAILURE() << error;
    return {};
  }
  return *chunk;
}

std::vector<sim::ChunkDescription> BaseLayout() {
  return {Chunk("id=0xE3000010,name=boot,version=V1.00,payload=0x900,extent=0x1000"),
          Chunk("id=0x04FB0100,name=main,version=2.1,payload=0x180,extent=0x3000,seed=2"),
          Chunk("id=0x01FE0200,name=logo,version=1.0,payload=0xC00,extent=0x2000,seed=3"),
          Chunk("id=0x02FD0300,name=data,version=1.3,payload=0x500,seed=4")};
}

std::string WriteFile(const std::string& name, std::span<const uint8_t> bytes) {
  // Opens in binary, truncating mode, so reusing a name within a test overwrites the earlier file
  // instead of appending.
  std::ofstream file(name, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  return name;
}

std::string WriteImageFile(const std::string& name, std::span<const sim::ChunkDescription> chunks) {
  return WriteFile(name, sim::BuildImage(chunks));
}

std::vector<uint8_t> TextBytes(std::string_view text) {
  // The result is always 16 bytes: a longer text is cut at 16, a shorter one padded with zeros.
  std::vector<uint8_t> bytes(16, 0);
  std::copy_n(text.begin(), std::min<size_t>(text.size(), bytes.size()), bytes.begin());
  return bytes;
}

}  // namespace image_test
