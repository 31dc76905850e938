#pragma once

#include <cstdint>
#include <fstream>
#include <optional>
#include <span>
#include <string>

// A regular file opened for reading for the span of one operation.
class InputFile {
 public:
  // Nothing when there is no readable regular file of that name.
  static std::optional<InputFile> Open(const std::string& name);

  uint64_t Size() const { return size_; }
  // Fills bytes from offset on; false when fewer bytes arrive.
  bool ReadAt(uint64_t offset, std::span<uint8_t> bytes);

 private:
  InputFile(std::ifstream stream, uint64_t size) : stream_(std::move(stream)), size_(size) {}

  std::ifstream stream_;
  uint64_t size_;
};

// The whole content of a file; nothing when it cannot be opened or read.
std::optional<std::string> ReadWholeFile(const std::string& path);
