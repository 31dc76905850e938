#include "serial/serial_port.h"

#include <string>

PortSettingsRecord PortSettings;
SerialPort thePort;

namespace {
// ComOpen's failure result, the same number as RC_CONNECT_PORT_FAILED.
constexpr int32_t kConnectPortFailed = 2;
}  // namespace

SerialPort::~SerialPort() {
  Close();
}

bool SerialPort::Open(int32_t portNumber, uint32_t baudRate, uint32_t parity, uint32_t stopBits) {
  if (isOpen == 1) {
    Close();
  }
  const std::string name = "\\\\.\\COM" + std::to_string(portNumber);
  platform::SerialDriver& driver = platform::ActiveDriver();
  if (!driver.Open(name, {baudRate, parity, stopBits})) {
    return false;
  }
  handle = &driver;
  isOpen = 1;
  return true;
}

bool SerialPort::Close() {
  if (isOpen == 1 && handle != nullptr) {
    handle->Close();
    isOpen = 0;
    handle = nullptr;
  }
  return true;
}

int32_t SerialPort::Write(const uint8_t* buffer, int32_t count) {
  if (isOpen == 0 || handle == nullptr || count <= 0) {
    return 0;
  }
  return handle->Write(buffer, count, kWriteMsPerByte * static_cast<uint32_t>(count));
}

int32_t SerialPort::Read(uint8_t* buffer, int32_t maximum) {
  if (isOpen == 0 || handle == nullptr || maximum <= 0) {
    return 0;
  }
  if (handle->BytesWaiting() <= 0) {
    return 0;
  }
  return handle->Read(buffer, maximum);
}

bool SerialPort::ReadExact(uint8_t* buffer, int32_t count, int32_t budget) {
  int32_t received = 0;
  for (int32_t poll = 0; poll < budget; ++poll) {
    received += Read(buffer + received, count - received);
    if (received == count) {
      return true;
    }
    platform::ActiveDriver().PollPause();
  }
  return received == count;
}

bool SerialPort::PurgeTx() {
  return handle != nullptr && handle->PurgeTx();
}
bool SerialPort::PurgeRx() {
  return handle != nullptr && handle->PurgeRx();
}
bool SerialPort::Flush() {
  return PurgeRx() || PurgeTx();
}

int32_t ComOpen(int32_t portNumber, uint32_t baudRate, uint32_t parity, uint32_t stopBits) {
  return thePort.Open(portNumber, baudRate, parity, stopBits) ? 0 : kConnectPortFailed;
}

int32_t ComClose() {
  thePort.Close();
  return 0;
}

int32_t ComRead(uint8_t* buffer, int32_t count, int32_t budget) {
  return thePort.ReadExact(buffer, count, budget) ? 0 : 1;
}

int32_t ComWrite(const uint8_t* buffer, int32_t count) {
  return thePort.Write(buffer, count);
}

int32_t ComWriteByte(uint8_t byte) {
  return thePort.Write(&byte, 1);
}

int32_t ComFlush() {
  return thePort.Flush() ? 0 : 1;
}

platform::OpenFailure ComLastOpenFailure() {
  return platform::ActiveDriver().LastOpenFailure();
}
