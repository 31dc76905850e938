#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace platform {

// Line settings for one open. Data bits are always 8 and flow control is always off.
struct LineSettings {
  uint32_t baudRate = 115200;
  uint32_t parity = 2;    // 0 none, 1 odd, 2 even, 3 mark, 4 space
  uint32_t stopBits = 1;  // 1, or two stop bits for any other value
};

// The largest parity code: 0 none, 1 odd, 2 even, 3 mark, 4 space.
inline constexpr uint32_t kSpaceParity = 4;

// Whether a line can be built for these settings: a rate above 0 and one of the five parity
// codes.
constexpr bool IsSupported(const LineSettings& settings) {
  return settings.baudRate > 0 && settings.parity <= kSpaceParity;
}

// Why the last open failed, as the operating system put it.
struct OpenFailure {
  std::string device;   // the device that was tried (empty before the first attempt)
  int errorNumber = 0;  // errno on Linux, the system error code on Windows
  std::string reason;
};

// What usually helps after such a failure, in a sentence; empty when nothing obvious does.
std::string OpenFailureHint(const OpenFailure& failure);
// The failure's number as the system names it: "errno 2" on Linux, "system error 2" on Windows.
std::string OpenFailureCode(const OpenFailure& failure);

// The operations the serial layer needs from the operating system for one device.
// None of them throws and none of them blocks for longer than its documented limit.
class SerialDriver {
 public:
  virtual ~SerialDriver() = default;

  // Opens the device (the name the operating system knows it by) exclusively and applies the
  // settings, with DTR and RTS dropped and both queues empty. False leaves the driver closed.
  virtual bool Open(const std::string& device, const LineSettings& settings) = 0;
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;

  // Bytes received and not yet read; 0 when closed or on error.
  virtual int32_t BytesWaiting() = 0;
  // Copies up to max waiting bytes without blocking; returns the count (0 when nothing).
  virtual int32_t Read(uint8_t* buffer, int32_t max) = 0;
  // Writes count bytes, giving up when they are not all taken within timeoutMs.
  // Returns the number of bytes written, 0 on failure.
  virtual int32_t Write(const uint8_t* buffer, int32_t count, uint32_t timeoutMs) = 0;
  virtual bool PurgeRx() = 0;
  virtual bool PurgeTx() = 0;

  // Waits for input, at most pauses poll pauses of 1 ms, sleeping all the while; returns as
  // soon as a byte has arrived, and how many pauses that took (PausesElapsed). Also usable
  // while closed (then it waits them all).
  virtual uint32_t WaitForInput(uint32_t pauses) = 0;

  // A number that grows whenever the device receives a byte with a parity or framing error, as
  // far as its driver keeps count: two readings differ when such a byte came between them. A
  // device whose driver keeps no count (a pseudo-terminal) stays at 0.
  virtual uint64_t InputErrors() = 0;

  virtual OpenFailure LastOpenFailure() const = 0;
};

// The poll pauses a wait for input that lasted elapsed counts: the nearest whole number, so that
// a budget of N pauses still lasts about N ms however its waits end; at least 1 (a wait a byte
// cut short still counts one, as a poll pause did) and at most limit.
inline uint32_t PausesElapsed(std::chrono::nanoseconds elapsed, uint32_t limit) {
  constexpr std::chrono::nanoseconds kPause = std::chrono::milliseconds(1);
  const int64_t nearest = (elapsed + kPause / 2) / kPause;
  return static_cast<uint32_t>(std::clamp<int64_t>(nearest, 1, limit));
}

// The pauses the protocol prescribes between commands.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual void Sleep(uint32_t ms) = 0;
};

// The clock of the running system: Sleep really sleeps.
class SystemClock final : public Clock {
 public:
  void Sleep(uint32_t ms) override;
};

// A driver for the serial ports of the system this program runs on, closed until opened.
std::unique_ptr<SerialDriver> MakeSystemSerialDriver();

}  // namespace platform
