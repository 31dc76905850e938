#include "support/scripted_target.h"

namespace test_support {

void ScriptedTarget::After(std::string trigger, std::vector<uint8_t> reply, uint64_t delayUs) {
  triggers_.push_back({std::move(trigger), std::move(reply), delayUs});
}

void ScriptedTarget::OnHostBytes(platform::VirtualLine& line, std::span<const uint8_t> bytes) {
  for (const uint8_t byte : bytes) {
    if (echo_) {
      // Per byte, the echo goes out before any triggered reply, so a reply follows the echo of the
      // byte that completed its trigger.
      line.Answer({transform_ ? transform_(byte) : byte});
    }
    seen_.push_back(static_cast<char>(byte));
    if (!triggers_.empty() && seen_.ends_with(triggers_.front().text)) {
      line.Answer(triggers_.front().reply, triggers_.front().delayUs);
      triggers_.pop_front();
      // After a trigger fires, seen_ is cleared, so the next trigger matches only on bytes written
      // after it; bytes that fired one trigger never match another.
      seen_.clear();
    }
  }
}

std::vector<uint8_t> Bytes(std::string_view text) {
  return {text.begin(), text.end()};
}

std::vector<uint8_t> BigEndian(uint32_t value) {
  // Example: 0x01020304 gives {1, 2, 3, 4}.
  return {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
          static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
}

}  // namespace test_support
