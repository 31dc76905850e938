#include "serial/serial_port.h"

#include <algorithm>

namespace {

// A long wait is taken in slices of at most this many pauses, so that an abandoned port stops
// waiting within one of them.
constexpr int32_t kAbandonCheckPauses = 100;

// Takes what is waiting, up to maximum bytes, without waiting for more.
int32_t ReadWaiting(platform::SerialDriver& driver, uint8_t* buffer, int32_t maximum) {
  if (!driver.IsOpen() || maximum <= 0 || driver.BytesWaiting() <= 0) {
    return 0;
  }
  return driver.Read(buffer, maximum);
}

}  // namespace

bool ComOpen(SerialPort& port, const platform::PortChoice& choice) {
  ComClose(port);
  return port.Driver().Open(choice.device, choice.line);
}

void ComClose(SerialPort& port) {
  if (port.IsOpen()) {
    port.Driver().Close();
  }
}

bool ComRead(SerialPort& port, uint8_t* buffer, int32_t count, int32_t budget) {
  platform::SerialDriver& driver = port.Driver();
  int32_t received = 0;
  // A read after every pause, and the last pause of the budget with no read after it: a wait
  // sleeps until input arrives instead of waking at every pause.
  for (int32_t pauses = 0; pauses < budget && !port.Abandoned();) {
    const int32_t read = ReadWaiting(driver, buffer + received, count - received);
    port.CountReceived(read);
    received += read;
    if (received == count) {
      return true;
    }
    const int32_t slice = std::min(budget - pauses, kAbandonCheckPauses);
    pauses += static_cast<int32_t>(driver.WaitForInput(static_cast<uint32_t>(slice)));
  }
  return received == count;
}

int32_t ComWrite(SerialPort& port, const uint8_t* buffer, int32_t count) {
  if (!port.IsOpen() || port.Abandoned() || count <= 0) {
    return 0;
  }
  const int32_t written =
      port.Driver().Write(buffer, count, kWriteMsPerByte * static_cast<uint32_t>(count));
  port.CountSent(written);
  return written;
}

int32_t ComWriteByte(SerialPort& port, uint8_t byte) {
  return ComWrite(port, &byte, 1);
}

bool ComFlush(SerialPort& port) {
  platform::SerialDriver& driver = port.Driver();
  return driver.PurgeRx() || driver.PurgeTx();
}

platform::OpenFailure ComLastOpenFailure(const SerialPort& port) {
  return port.Driver().LastOpenFailure();
}
