// Placeholder until the termios driver lands: every open fails.
#include <cerrno>
#include <ctime>

#include "platform/posix_serial.h"

namespace platform {
namespace {

class UnavailableDriver final : public SerialDriver {
 public:
  bool Open(const std::string& name, const LineSettings&) override {
    failure_ = {name, ENOSYS, "not implemented"};
    return false;
  }
  void Close() override {}
  bool IsOpen() const override { return false; }
  int32_t BytesWaiting() override { return 0; }
  int32_t Read(uint8_t*, int32_t) override { return 0; }
  int32_t Write(const uint8_t*, int32_t, uint32_t) override { return 0; }
  bool PurgeRx() override { return false; }
  bool PurgeTx() override { return false; }
  void PollPause() override {
    timespec pause{0, 1000000L};
    nanosleep(&pause, nullptr);
  }
  OpenFailure LastOpenFailure() const override { return failure_; }

 private:
  OpenFailure failure_;
};

}  // namespace

SerialDriver& TermiosDriver() {
  static UnavailableDriver driver;
  return driver;
}

}  // namespace platform
