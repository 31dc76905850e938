/*
 * Computes SHA-256 as a stream. Update copies bytes into the 64-byte block_ and runs Compress on
 * each block as it fills, folding it into the eight state_ words, while totalBytes_ counts every
 * byte given. Finish pads the last block and turns state_ into the digest, so it comes once, after
 * every Update. FileSha256 feeds a file through in 64 KiB reads.
 */
#include "image/sha256.h"

#include <algorithm>
#include <bit>

#include "image/input_file.h"

namespace {

constexpr std::array<uint32_t, 64> kRoundConstants = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

constexpr std::array<uint32_t, 8> kInitialState = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                                   0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

constexpr size_t kBlockSize = 64;
// Room left in the last block for the message length.
constexpr size_t kLengthOffset = 56;

// Big-endian word: bytes 01 02 03 04 give 0x01020304.
uint32_t LoadBigEndian(const uint8_t* bytes) {
  return uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 |
         uint32_t{bytes[3]};
}

}  // namespace

Sha256::Sha256() : state_(kInitialState) {}

void Sha256::Compress(const uint8_t* block) {
  std::array<uint32_t, 64> words;
  for (size_t i = 0; i < 16; ++i) {
    words[i] = LoadBigEndian(block + 4 * i);
  }
  // Extends the sixteen block words to 64, each from four earlier ones, so that every round has a
  // word.
  for (size_t i = 16; i < 64; ++i) {
    const uint32_t s0 =
        std::rotr(words[i - 15], 7) ^ std::rotr(words[i - 15], 18) ^ (words[i - 15] >> 3);
    const uint32_t s1 =
        std::rotr(words[i - 2], 17) ^ std::rotr(words[i - 2], 19) ^ (words[i - 2] >> 10);
    words[i] = words[i - 16] + s0 + words[i - 7] + s1;
  }
  // The rounds work on copies; state_ changes only after all 64, each sum wrapping modulo 2^32.
  auto [a, b, c, d, e, f, g, h] = state_;
  for (size_t i = 0; i < 64; ++i) {
    const uint32_t s1 = std::rotr(e, 6) ^ std::rotr(e, 11) ^ std::rotr(e, 25);
    const uint32_t choice = (e & f) ^ (~e & g);
    const uint32_t t1 = h + s1 + choice + kRoundConstants[i] + words[i];
    const uint32_t s0 = std::rotr(a, 2) ^ std::rotr(a, 13) ^ std::rotr(a, 22);
    const uint32_t majority = (a & b) ^ (a & c) ^ (b & c);
    h = g;
    g = f;
    f = e;
    e = d + t1;
    d = c;
    c = b;
    b = a;
    a = t1 + s0 + majority;
  }
  const std::array<uint32_t, 8> added = {a, b, c, d, e, f, g, h};
  for (size_t i = 0; i < state_.size(); ++i) {
    state_[i] += added[i];
  }
}

void Sha256::Update(std::span<const uint8_t> bytes) {
  totalBytes_ += bytes.size();
  while (!bytes.empty()) {
    // Takes only what fits: with blockUsed_ 60 and 10 bytes given, 4 complete the block, which is
    // compressed, and the other 6 start the next one.
    const size_t taken = std::min(bytes.size(), kBlockSize - blockUsed_);
    std::copy_n(bytes.begin(), taken, block_.begin() + long(blockUsed_));
    blockUsed_ += taken;
    bytes = bytes.subspan(taken);
    if (blockUsed_ == kBlockSize) {
      Compress(block_.data());
      blockUsed_ = 0;
    }
  }
}

Sha256::Digest Sha256::Finish() {
  const uint64_t totalBits = totalBytes_ * 8;
  block_[blockUsed_++] = 0x80;
  // The 8-byte length needs bytes 56 to 63 free. With 55 bytes held, the 0x80 makes 56 and the
  // length still fits. With 56 held it makes 57, so this block is zero-filled and compressed and
  // the length goes into a fresh one.
  if (blockUsed_ > kLengthOffset) {
    std::fill(block_.begin() + long(blockUsed_), block_.end(), 0);
    Compress(block_.data());
    blockUsed_ = 0;
  }
  std::fill(block_.begin() + long(blockUsed_), block_.begin() + long(kLengthOffset), 0);
  for (size_t i = 0; i < 8; ++i) {
    // The bit count goes in big-endian, most significant byte at offset 56.
    block_[kLengthOffset + i] = uint8_t(totalBits >> (56 - 8 * i));
  }
  Compress(block_.data());
  Digest digest;
  for (size_t i = 0; i < state_.size(); ++i) {
    for (size_t j = 0; j < 4; ++j) {
      digest[4 * i + j] = uint8_t(state_[i] >> (24 - 8 * j));
    }
  }
  return digest;
}

std::string HexDigest(const Sha256::Digest& digest) {
  constexpr const char* kDigits = "0123456789abcdef";
  std::string text;
  for (const uint8_t byte : digest) {
    // High nibble first: 0xa5 gives "a5".
    text.push_back(kDigits[byte >> 4]);
    text.push_back(kDigits[byte & 0xF]);
  }
  return text;
}

std::optional<std::string> FileSha256(const std::string& path) {
  std::optional<InputFile> file = InputFile::Open(path);
  if (!file) {
    return std::nullopt;
  }
  Sha256 hash;
  std::array<uint8_t, 64 * 1024> buffer;
  // An empty file skips the loop and gets the empty input's digest; a failed read gives nothing
  // rather than a partial digest.
  for (uint64_t at = 0; at < file->Size();) {
    const size_t count = size_t(std::min<uint64_t>(buffer.size(), file->Size() - at));
    if (!file->ReadAt(at, std::span(buffer.data(), count))) {
      return std::nullopt;
    }
    hash.Update(std::span(buffer.data(), count));
    at += count;
  }
  return HexDigest(hash.Finish());
}
