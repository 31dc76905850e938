/*
 * Picks the serial driver and clock the program uses: one installed through InstallDriver or
 * InstallClock, else TermiosDriver() and the system clock. The pointers are atomic and not owned,
 * so an installed object must outlive its use, and installing nullptr brings back the default.
 */
#include <atomic>
#include <cerrno>
#include <ctime>

#include "platform/posix_serial.h"
#include "platform/serial_driver.h"

namespace platform {
namespace {

class SystemClock final : public Clock {
 public:
  void Sleep(uint32_t ms) override {
    timespec remaining{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    // Resumes with the time left after a signal interrupts the sleep.
    while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
    }
  }
};

SystemClock systemClock;
std::atomic<SerialDriver*> installedDriver{nullptr};
std::atomic<Clock*> installedClock{nullptr};

}  // namespace

SerialDriver& ActiveDriver() {
  SerialDriver* driver = installedDriver.load();
  return driver != nullptr ? *driver : TermiosDriver();
}

Clock& ActiveClock() {
  Clock* clock = installedClock.load();
  return clock != nullptr ? *clock : systemClock;
}

void InstallDriver(SerialDriver* driver) {
  installedDriver.store(driver);
}
void InstallClock(Clock* clock) {
  installedClock.store(clock);
}
void Sleep(uint32_t ms) {
  ActiveClock().Sleep(ms);
}

}  // namespace platform
