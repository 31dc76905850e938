#pragma once

#include <atomic>
#include <cstdint>

#include "platform/port_choice.h"
#include "platform/serial_driver.h"

// One job's serial line to the set-top box: the driver that talks to the device and the clock
// that times the pauses between commands. Reads never block: a timed read is a loop of
// non-blocking reads paced by poll pauses of 1 ms, and its limit is a number of polls.
class SerialPort {
 public:
  SerialPort(platform::SerialDriver& driver, platform::Clock& clock)
      : driver_(driver), clock_(clock) {}
  ~SerialPort() { driver_.Close(); }
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  platform::SerialDriver& Driver() const { return driver_; }
  platform::Clock& Clock() const { return clock_; }
  bool IsOpen() const { return driver_.IsOpen(); }

  // The bytes that crossed the line since the port was made, for a front end's rates and
  // results; read from any thread.
  uint64_t BytesSent() const { return sent_.load(std::memory_order_relaxed); }
  uint64_t BytesReceived() const { return received_.load(std::memory_order_relaxed); }
  void CountSent(int32_t count) { sent_.fetch_add(uint64_t(count), std::memory_order_relaxed); }
  void CountReceived(int32_t count) {
    received_.fetch_add(uint64_t(count), std::memory_order_relaxed);
  }

  // An abandoned port gives up every wait and write at once (from any thread): for a job that
  // must end now although it is in a step no check can stop, such as a burn. It stays so until
  // it is taken back.
  void Abandon(bool abandoned) { abandoned_.store(abandoned); }
  bool Abandoned() const { return abandoned_.load(); }

 private:
  platform::SerialDriver& driver_;
  platform::Clock& clock_;
  std::atomic<uint64_t> sent_{0};
  std::atomic<uint64_t> received_{0};
  std::atomic<bool> abandoned_{false};
};

// A write is given this long per byte to leave before it counts as failed.
inline constexpr uint32_t kWriteMsPerByte = 50;

// Opens the chosen device with its line settings, closing the port first when it is open.
// False leaves the port closed; ComLastOpenFailure says why.
bool ComOpen(SerialPort& port, const platform::PortChoice& choice);
void ComClose(SerialPort& port);
// True when count bytes arrived within budget polls; a closed port spends the whole budget, an
// abandoned one gives up within a moment.
bool ComRead(SerialPort& port, uint8_t* buffer, int32_t count, int32_t budget);
// The number of bytes written: count, or 0 when they did not all leave in time or the port is
// closed or abandoned.
int32_t ComWrite(SerialPort& port, const uint8_t* buffer, int32_t count);
int32_t ComWriteByte(SerialPort& port, uint8_t byte);
// Discards what the box has sent and the host has not read; only when that fails, what the host
// has not yet sent. False when neither could be done (a closed port).
bool ComFlush(SerialPort& port);

// Why the last ComOpen failed, as the operating system put it (device, errno, text).
platform::OpenFailure ComLastOpenFailure(const SerialPort& port);
