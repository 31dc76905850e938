#pragma once

#include <cstdint>

#include "platform/serial_driver.h"

// The three line choices of the port page, read by a worker when it opens the port.
struct PortSettingsRecord {
  int32_t portIndex = 0;       // 0 = COM1 .. 31 = COM32
  uint32_t baudRate = 115200;  // one of the port page's rates
  uint32_t parity = 2;         // 0 none, 1 odd, 2 even, 3 mark, 4 space
};
extern PortSettingsRecord PortSettings;

// The one serial line to the set-top box. Reads never block: a timed read is a loop of
// non-blocking reads paced by poll pauses of 1 ms, and its limit is a number of polls.
class SerialPort {
 public:
  SerialPort() = default;
  ~SerialPort();
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  bool Open(int32_t portNumber, uint32_t baudRate, uint32_t parity, uint32_t stopBits);
  bool Close();
  int32_t Write(const uint8_t* buffer, int32_t count);
  int32_t Read(uint8_t* buffer, int32_t maximum);
  bool ReadExact(uint8_t* buffer, int32_t count, int32_t budget);
  bool PurgeTx();
  bool PurgeRx();
  bool Flush();

  bool IsOpen() const { return isOpen != 0; }

 private:
  platform::SerialDriver* handle = nullptr;
  int32_t isOpen = 0;
};
extern SerialPort thePort;

// A write is given this long per byte to leave before it counts as failed.
inline constexpr uint32_t kWriteMsPerByte = 50;

int32_t ComOpen(int32_t portNumber, uint32_t baudRate, uint32_t parity, uint32_t stopBits);
int32_t ComClose();
int32_t ComRead(uint8_t* buffer, int32_t count, int32_t budget);
int32_t ComWrite(const uint8_t* buffer, int32_t count);
int32_t ComWriteByte(uint8_t byte);
int32_t ComFlush();

// Why the last ComOpen failed, as the operating system put it (device, errno, text).
platform::OpenFailure ComLastOpenFailure();
