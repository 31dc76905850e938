#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/virtual_line.h"

namespace protocol_test {

// A target for the data commands. It echoes the command line; from the line's carriage return
// on it echoes nothing and answers the host's writes in turn with scripted replies: reply 0
// answers the command line, reply k the k-th write after it. Past the script it is silent.
class ReplyTarget final : public platform::TargetModel {
 public:
  explicit ReplyTarget(std::vector<std::vector<uint8_t>> replies) : replies_(std::move(replies)) {}

  void SetEcho(bool echo) { echo_ = echo; }
  // Once reply `reply` has gone out, every write of the host fails.
  void RefuseWritesAfterReply(size_t reply) { refuseAfter_ = reply; }
  // The host's writes after the command line, one entry per write.
  const std::vector<std::vector<uint8_t>>& Writes() const { return writes_; }

  void OnHostBytes(platform::VirtualLine& line, std::span<const uint8_t> bytes) override {
    if (!commandDone_) {
      for (const uint8_t byte : bytes) {
        if (echo_) {
          line.Answer({byte});
        }
        commandDone_ = byte == '\r';
      }
      if (commandDone_) {
        Reply(line);
      }
      return;
    }
    writes_.emplace_back(bytes.begin(), bytes.end());
    Reply(line);
  }

 private:
  void Reply(platform::VirtualLine& line) {
    if (next_ < replies_.size()) {
      line.Answer(replies_[next_]);
    }
    if (next_ == refuseAfter_) {
      line.SetWritesAccepted(false);
    }
    ++next_;
  }

  std::vector<std::vector<uint8_t>> replies_;
  std::vector<std::vector<uint8_t>> writes_;
  size_t next_ = 0;
  size_t refuseAfter_ = SIZE_MAX;
  bool commandDone_ = false;
  bool echo_ = true;
};

}  // namespace protocol_test
