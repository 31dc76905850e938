#pragma once

#include <string>

#include "platform/serial_driver.h"

namespace platform {

// The line one job opens, resolved once by the front end from what the user chose.
struct PortChoice {
  std::string name;    // as the user knows it: "COM3", or the device path given for it
  std::string device;  // what the operating system opens
  LineSettings line;
  // Auto rate: the job first finds the rate and parity the box answers on, and opens the port
  // with those; line's rate and parity are not used then.
  bool autoRate = false;
};

}  // namespace platform
