#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace fuzz {

using Input = std::span<const uint8_t>;
using Bytes = std::vector<uint8_t>;

// Reads a fuzz input from its front. Past the end every number reads as 0 and every take is
// empty, so any input, the empty one too, is a valid one.
class FuzzInput {
 public:
  explicit FuzzInput(Input bytes) : rest_(bytes) {}

  uint8_t Byte();
  // Most significant byte first.
  uint16_t U16();
  uint32_t U32();
  // The next count bytes, or fewer when the input ends sooner.
  Input Take(size_t count);
  Input Rest() const { return rest_; }

 private:
  Input rest_;
};

}  // namespace fuzz
