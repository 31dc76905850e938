#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "platform/virtual_line.h"

namespace test_support {

// A target for protocol tests: it echoes what the host writes (while echoing is on) and, once
// the host has written a given text, queues the answer the test scripted for it.
class ScriptedTarget final : public platform::TargetModel {
 public:
  // When the host bytes seen since the last trigger end with `trigger`, answer `reply` after
  // delayUs. Triggers fire in the order they were added.
  void After(std::string trigger, std::vector<uint8_t> reply, uint64_t delayUs = 0);
  void SetEcho(bool echo) { echo_ = echo; }
  // Replaces each echoed byte: returns the byte to send back for a host byte.
  void SetEchoTransform(std::function<uint8_t(uint8_t)> transform) {
    transform_ = std::move(transform);
  }
  size_t PendingTriggers() const { return triggers_.size(); }

  void OnHostBytes(platform::VirtualLine& line, std::span<const uint8_t> bytes) override;

 private:
  struct Trigger {
    std::string text;
    std::vector<uint8_t> reply;
    uint64_t delayUs;
  };
  std::deque<Trigger> triggers_;
  std::string seen_;
  bool echo_ = true;
  std::function<uint8_t(uint8_t)> transform_;
};

std::vector<uint8_t> Bytes(std::string_view text);
// A 32-bit number as four bytes, most significant first.
std::vector<uint8_t> BigEndian(uint32_t value);

}  // namespace test_support
