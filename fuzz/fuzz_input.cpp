/*
 * Reads bytes and big-endian numbers off the front of a fuzz input, giving zeros past its end.
 */
#include "fuzz/fuzz_input.h"

#include <algorithm>

namespace fuzz {

uint8_t FuzzInput::Byte() {
  const Input byte = Take(1);
  return byte.empty() ? 0 : byte[0];
}

// The high byte is read in its own statement so that it is taken first.
uint16_t FuzzInput::U16() {
  const uint16_t high = Byte();
  return static_cast<uint16_t>(high << 8 | Byte());
}

uint32_t FuzzInput::U32() {
  const uint32_t high = U16();
  return high << 16 | U16();
}

Input FuzzInput::Take(size_t count) {
  const Input taken = rest_.first(std::min(count, rest_.size()));
  rest_ = rest_.subspan(taken.size());
  return taken;
}

}  // namespace fuzz
