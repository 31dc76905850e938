#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "errors/error_record.h"
#include "platform/serial_driver.h"
#include "protocol/protocol_version.h"
#include "serial/serial_port.h"

// Everything that jobs on one line need, handed to every protocol operation: the serial port
// (driver and clock), the protocol version in effect, and the record and log of failures. A front end keeps one link per line and runs one job on it at a time; jobs on
// different links share nothing and may run side by side.
class Link {
 public:
  // A link over a driver and a clock that the caller keeps alive as long as the link (tests
  // pass a virtual line as both).
  Link(platform::SerialDriver& driver, platform::Clock& clock,
       std::string errorLogPath = kErrorLogName);
  // A link that owns its driver and sleeps on the system clock.
  explicit Link(std::unique_ptr<platform::SerialDriver> driver,
                std::string errorLogPath = kErrorLogName);
  Link(const Link&) = delete;
  Link& operator=(const Link&) = delete;

  SerialPort& Port() { return port_; }
  ErrorLog& Errors() { return errors_; }
  void Sleep(uint32_t ms) { port_.Clock().Sleep(ms); }

  // Selects the transfer and dump forms; replaced by the version a box announces.
  uint32_t ProtocolVersion() const { return protocolVersion_; }
  void SetProtocolVersion(uint32_t version) { protocolVersion_ = version; }

  // A job's turn on the line: only one job uses a line at a time. A worker takes its turn
  // before it opens the port, so a job started while an earlier one on the same line is still
  // ending (an upload after "Cancel") waits for it instead of finding the device busy.
  using Turn = std::unique_lock<std::mutex>;
  Turn TakeTurn() { return Turn(turn_); }

 private:
  std::unique_ptr<platform::SerialDriver> ownedDriver_;
  platform::SystemClock systemClock_;
  SerialPort port_;
  ErrorLog errors_;
  // Written only by the job holding the turn, or before the first job starts.
  uint32_t protocolVersion_ = kPacketVersion;
  std::mutex turn_;
};
