/*
 * Checks the Sha256 hasher against known digests and FileSha256 on a present and a missing file.
 * DigestOf feeds a message through Update in pieces of a chosen size, then Finish, and turns the
 * result into hex with HexDigest, so the same messages test both whole and split input.
 */
#include "image/sha256.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string_view>

#include "support/temp_dir.h"

namespace {

// The last piece is shorter: 10 bytes in pieces of 7 go in as 7 then 3. An empty text makes no
// Update, so Finish alone must give the empty digest.
std::string DigestOf(std::string_view text, size_t pieceSize) {
  Sha256 hash;
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  for (size_t at = 0; at < text.size(); at += pieceSize) {
    hash.Update(std::span(bytes + at, std::min(pieceSize, text.size() - at)));
  }
  return HexDigest(hash.Finish());
}

struct Vector {
  std::string message;
  const char* digest;
};

// The published test vectors, and lengths on each side of the block's padding limit.
const std::vector<Vector> kVectors = {
    {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
     "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmn"
     "opqrsmnopqrstnopqrstu",
     "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
    {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
    {std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
    {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
    {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
};

TEST(Sha256Test, KnownDigestsWhole) {
  for (const Vector& vector : kVectors) {
    // A piece one byte longer than the message makes a single Update of the whole message.
    EXPECT_EQ(DigestOf(vector.message, vector.message.size() + 1), vector.digest)
        << vector.message.size() << " bytes";
  }
}

TEST(Sha256Test, PiecesOfAnySizeGiveTheSameDigest) {
  for (const Vector& vector : kVectors) {
    // Sizes below, at and just either side of the 64-byte block, so piece ends land at different
    // places in each block.
    for (const size_t piece : {1U, 7U, 63U, 65U}) {
      EXPECT_EQ(DigestOf(vector.message, piece), vector.digest)
          << vector.message.size() << " bytes in pieces of " << piece;
    }
  }
}

TEST(Sha256Test, FileDigestOrNothing) {
  test_support::TempWorkDir dir;
  dir.WriteFile("image.bin", "abc");
  EXPECT_EQ(FileSha256((dir.Path() / "image.bin").string()),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // A file that can not be read gives no digest at all, not one of empty input.
  EXPECT_EQ(FileSha256((dir.Path() / "missing.bin").string()), std::nullopt);
}

}  // namespace
