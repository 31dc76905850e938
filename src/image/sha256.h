#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

// SHA-256, so that a bench's results say exactly which image went onto a box (or which bytes a
// dump holds) in the form every checksum tool prints.
class Sha256 {
 public:
  using Digest = std::array<uint8_t, 32>;

  Sha256();
  void Update(std::span<const uint8_t> bytes);
  // The digest of everything given; the object is spent afterwards.
  Digest Finish();

 private:
  void Compress(const uint8_t* block);

  std::array<uint32_t, 8> state_;
  std::array<uint8_t, 64> block_{};
  size_t blockUsed_ = 0;
  uint64_t totalBytes_ = 0;
};

// The digest as 64 lower-case hexadecimal digits.
std::string HexDigest(const Sha256::Digest& digest);

// The SHA-256 of a file's bytes in hexadecimal; nothing when it cannot be read.
std::optional<std::string> FileSha256(const std::string& path);
