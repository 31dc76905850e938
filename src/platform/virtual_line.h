#pragma once

#include <cerrno>
#include <cstdint>
#include <deque>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "platform/serial_driver.h"

namespace platform {

class VirtualLine;

// The far end of a virtual line. It sees every byte the host writes, at the virtual time the
// host writes it, and answers through VirtualLine::Answer.
class TargetModel {
 public:
  virtual ~TargetModel() = default;
  virtual void OnHostBytes(VirtualLine& line, std::span<const uint8_t> bytes) = 0;
  // The host opened the port; an earlier opening it has closed by then. (Told at the opening,
  // not the close: a port may close as its owner goes, after the target has gone.)
  virtual void OnHostOpen() {}
};

// One byte that crossed the line, in the order the two ends produced them.
struct WireByte {
  enum class From : uint8_t { Host, Target };
  From from;
  uint8_t value;
  bool operator==(const WireByte&) const = default;
};

// An in-process serial line with a virtual clock: sleeping and poll pauses advance virtual time
// at once, so a test can run a 30000-poll wait in microseconds and count its polls exactly: a
// wait for input costs one poll for each virtual millisecond it lasts, up to the pause in which
// a byte arrives.
// Not thread-safe: one thread talks to it at a time, as with the real port.
class VirtualLine final : public SerialDriver, public Clock {
 public:
  static constexpr uint64_t kPollPauseUs = 1000;

  void SetTarget(TargetModel* target) { target_ = target; }

  // Target side: bytes that become readable delayUs after now (never before bytes answered
  // earlier).
  void Answer(std::span<const uint8_t> bytes, uint64_t delayUs = 0);
  void Answer(std::initializer_list<uint8_t> bytes, uint64_t delayUs = 0);
  // Target side: a byte reached the host with a parity or framing error.
  void ReportInputError() { ++inputErrors_; }

  // Fault switches.
  void SetDevicePresent(bool present) { devicePresent_ = present; }
  // Opening fails as the system says when the device is there but may not be opened.
  void RefuseOpen(int errorNumber, std::string reason) {
    devicePresent_ = false;
    refusal_ = {errorNumber, std::move(reason)};
  }
  // Opening with settings the adapter does not take fails as its driver says, the device
  // itself being there.
  void RefuseSettings(std::function<bool(const LineSettings&)> refused) {
    refusedSettings_ = std::move(refused);
  }
  void SetWritesAccepted(bool accepted) { writesAccepted_ = accepted; }

  // What a test reads back.
  uint64_t NowUs() const { return nowUs_; }
  uint64_t Polls() const { return polls_; }
  uint64_t SleptMs() const { return sleptMs_; }
  uint32_t RxPurges() const { return rxPurges_; }
  uint32_t Closes() const { return closes_; }
  const std::vector<WireByte>& Transcript() const { return transcript_; }
  std::vector<uint8_t> HostBytes() const;
  const std::string& OpenedDevice() const { return openedDevice_; }
  const LineSettings& OpenedSettings() const { return openedSettings_; }
  size_t PendingBytes() const { return pending_.size(); }
  void ResetCounters();

  // SerialDriver
  bool Open(const std::string& device, const LineSettings& settings) override;
  // What the box sent and the host had not read goes with the connection.
  void Close() override;
  bool IsOpen() const override { return open_; }
  int32_t BytesWaiting() override;
  int32_t Read(uint8_t* buffer, int32_t max) override;
  int32_t Write(const uint8_t* buffer, int32_t count, uint32_t timeoutMs) override;
  bool PurgeRx() override;
  bool PurgeTx() override { return open_; }
  uint32_t WaitForInput(uint32_t pauses) override;
  uint64_t InputErrors() override { return inputErrors_; }
  OpenFailure LastOpenFailure() const override { return lastFailure_; }

  // Clock
  void Sleep(uint32_t ms) override;

 private:
  struct Timed {
    uint8_t value;
    uint64_t readyUs;
  };

  TargetModel* target_ = nullptr;
  std::deque<Timed> pending_;
  std::vector<WireByte> transcript_;
  uint64_t nowUs_ = 0;
  uint64_t polls_ = 0;
  uint32_t closes_ = 0;
  uint64_t sleptMs_ = 0;
  uint32_t rxPurges_ = 0;
  uint64_t inputErrors_ = 0;
  bool open_ = false;
  bool devicePresent_ = true;
  bool writesAccepted_ = true;
  std::string openedDevice_;
  LineSettings openedSettings_;
  OpenFailure lastFailure_;
  struct Refusal {
    int errorNumber;
    std::string reason;
  } refusal_{ENOENT, "No such file or directory"};
  std::function<bool(const LineSettings&)> refusedSettings_;
};

}  // namespace platform
