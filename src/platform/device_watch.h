#pragma once

#include <memory>

namespace platform {

// Tells when a serial device is plugged in or taken out, through a descriptor that becomes
// readable then, so that a front end's event loop can watch it beside its other sources.
class SerialDeviceWatch {
 public:
  SerialDeviceWatch();
  ~SerialDeviceWatch();
  SerialDeviceWatch(const SerialDeviceWatch&) = delete;
  SerialDeviceWatch& operator=(const SerialDeviceWatch&) = delete;

  // -1 when the system gives no such notice.
  int Descriptor() const;
  // Reads the notices waiting; true when any was for a tty added or removed.
  bool TakeChanges();

 private:
  struct Monitor;
  std::unique_ptr<Monitor> monitor_;
};

}  // namespace platform
