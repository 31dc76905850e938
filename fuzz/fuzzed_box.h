#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "platform/virtual_line.h"
#include "protocol/link.h"

namespace fuzz {

// A set-top box whose answers are the fuzz input. It echoes the command line faithfully, so
// every exchange gets past it, and then answers each host write, the command line's carriage
// return included, with the next slice of the input: a 2-byte length, a byte of delay in units
// of 256 polls, and that many bytes (fewer when the input ends). Once the input is used up the
// box is silent, so every run ends: each wait of the host either takes input or runs out.
class FuzzedBox final : public platform::TargetModel {
 public:
  explicit FuzzedBox(FuzzInput& stream) : stream_(stream) {}

  void OnHostBytes(platform::VirtualLine& line, std::span<const uint8_t> bytes) override;
  // The host's writes after the command line, one entry per write.
  const std::vector<Bytes>& Writes() const { return writes_; }

 private:
  void AnswerSlice(platform::VirtualLine& line);

  FuzzInput& stream_;
  bool commandDone_ = false;
  std::vector<Bytes> writes_;
};

inline constexpr uint64_t kSliceDelayUnitUs = 256 * platform::VirtualLine::kPollPauseUs;

// Appends one slice, in the form FuzzedBox takes it, to a box stream.
void AppendSlice(Bytes& stream, std::span<const uint8_t> answer, uint8_t delay = 0);

// One exchange with a FuzzedBox on a fresh virtual line and a link of its own: the port is
// open, no failure is recorded and the link's protocol version is the given one.
class BoxSession {
 public:
  BoxSession(FuzzInput& stream, uint32_t version);
  BoxSession(const BoxSession&) = delete;
  BoxSession& operator=(const BoxSession&) = delete;

  // What the operation under test runs on.
  Link& HostLink() { return link_; }
  Bytes HostBytes() const { return line_.HostBytes(); }
  // What the box sent: the echoes of the command line, then its answers.
  Bytes BoxBytes() const;
  const std::vector<Bytes>& Writes() const { return box_.Writes(); }

 private:
  platform::VirtualLine line_;
  Link link_{line_, line_};
  FuzzedBox box_;
};

}  // namespace fuzz
