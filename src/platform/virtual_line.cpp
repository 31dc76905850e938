/*
 * Implements the test line: host writes are logged and handed to the target model, whose answers
 * queue with virtual arrival times that reads, purges and waits respect. Virtual time moves only
 * through WaitForInput and Sleep.
 */
#include "platform/virtual_line.h"

#include <algorithm>
#include <cerrno>

namespace platform {

void VirtualLine::Answer(std::span<const uint8_t> bytes, uint64_t delayUs) {
  // Answers queue behind earlier ones: delay 5000 at now 0 behind a byte ready at 8000 makes these
  // ready at 8000, keeping arrival times non-decreasing as BytesWaiting needs.
  uint64_t readyUs = nowUs_ + delayUs;
  if (!pending_.empty()) {
    readyUs = std::max(readyUs, pending_.back().readyUs);
  }
  for (const uint8_t value : bytes) {
    pending_.push_back({value, readyUs});
    transcript_.push_back({WireByte::From::Target, value});
  }
}

void VirtualLine::Answer(std::initializer_list<uint8_t> bytes, uint64_t delayUs) {
  Answer(std::span<const uint8_t>(bytes.begin(), bytes.size()), delayUs);
}

std::vector<uint8_t> VirtualLine::HostBytes() const {
  std::vector<uint8_t> bytes;
  for (const WireByte& wireByte : transcript_) {
    if (wireByte.from == WireByte::From::Host) {
      bytes.push_back(wireByte.value);
    }
  }
  return bytes;
}

void VirtualLine::ResetCounters() {
  polls_ = 0;
  sleptMs_ = 0;
  rxPurges_ = 0;
  closes_ = 0;
  transcript_.clear();
}

bool VirtualLine::Open(const std::string& device, const LineSettings& settings) {
  if (!devicePresent_) {
    // The stored refusal is reported, ENOENT unless RefuseOpen set another.
    lastFailure_ = {device, refusal_.errorNumber, refusal_.reason};
    open_ = false;
    return false;
  }
  if (refusedSettings_ && refusedSettings_(settings)) {
    lastFailure_ = {device, EINVAL, "Invalid argument"};
    open_ = false;
    return false;
  }
  openedDevice_ = device;
  openedSettings_ = settings;
  open_ = true;
  if (target_ != nullptr) {
    target_->OnHostOpen();
  }
  return true;
}

void VirtualLine::Close() {
  // Only closing an open line is counted; pending answers go either way.
  if (open_) {
    ++closes_;
  }
  open_ = false;
  pending_.clear();
}

int32_t VirtualLine::BytesWaiting() {
  if (!open_) {
    return 0;
  }
  // Arrival times never decrease, so the arrived bytes are a prefix of the queue.
  const auto ready =
      std::partition_point(pending_.begin(), pending_.end(),
                           [this](const Timed& byte) { return byte.readyUs <= nowUs_; });
  return static_cast<int32_t>(ready - pending_.begin());
}

int32_t VirtualLine::Read(uint8_t* buffer, int32_t max) {
  const int32_t count = std::min(BytesWaiting(), max);
  for (int32_t i = 0; i < count; ++i) {
    buffer[i] = pending_.front().value;
    pending_.pop_front();
  }
  return count;
}

int32_t VirtualLine::Write(const uint8_t* buffer, int32_t count, uint32_t timeoutMs) {
  if (!open_ || count <= 0) {
    return 0;
  }
  if (!writesAccepted_) {
    // A refusing line spends its whole time-out in virtual time and reports 0 bytes.
    Sleep(timeoutMs);
    return 0;
  }
  const std::span<const uint8_t> bytes(buffer, static_cast<size_t>(count));
  for (const uint8_t value : bytes) {
    transcript_.push_back({WireByte::From::Host, value});
  }
  if (target_ != nullptr) {
    target_->OnHostBytes(*this, bytes);
  }
  return count;
}

bool VirtualLine::PurgeRx() {
  if (!open_) {
    return false;
  }
  ++rxPurges_;
  // Only arrived bytes go; answers still in flight stay and arrive later.
  while (!pending_.empty() && pending_.front().readyUs <= nowUs_) {
    pending_.pop_front();
  }
  return true;
}

uint32_t VirtualLine::WaitForInput(uint32_t pauses) {
  uint32_t spent = 0;
  // Each pass costs one poll and 1 ms: with a byte due at 2500 us and now 0, this returns 3 at
  // 3000 us; pauses 0 returns 0 at once.
  while (spent < pauses) {
    ++polls_;
    ++spent;
    nowUs_ += kPollPauseUs;
    if (BytesWaiting() > 0) {
      break;
    }
  }
  return spent;
}

void VirtualLine::Sleep(uint32_t ms) {
  sleptMs_ += ms;
  nowUs_ += uint64_t{ms} * 1000;
}

}  // namespace platform
