#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace files_test {

inline std::span<const uint8_t> AsBytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// size bytes running through every byte value, so that a changed or a dropped byte shows.
std::string Pattern(size_t size);

}  // namespace files_test
