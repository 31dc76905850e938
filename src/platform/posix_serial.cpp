#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <memory>
#include <string>
#include <system_error>

#include "platform/port_map.h"
#include "platform/serial_devices.h"
#include "platform/serial_driver.h"
#include "platform/termios2_speed.h"
#include "platform/termios_line.h"

namespace platform {
namespace {

using SteadyClock = std::chrono::steady_clock;

// Unix98 pseudo-terminal slaves (/dev/pts/N) use these character-device majors.
constexpr unsigned kFirstPtySlaveMajor = 136;
constexpr unsigned kLastPtySlaveMajor = 143;

// A driver may store the rate its clock reaches rather than the rate asked for. The kernel
// itself counts a rate within 2 % as the same when it names a speed, and a UART frame
// tolerates that much.
bool CloseEnough(uint32_t stored, uint32_t wanted) {
  const uint64_t difference = stored > wanted ? stored - wanted : wanted - stored;
  return difference * 50 <= wanted;
}

// A hung-up or unplugged device reports these in poll and answers with these errors for as
// long as it stays open.
constexpr short kHangUpEvents = POLLHUP | POLLERR | POLLNVAL;
bool IsHangUp(int error) {
  return error == EIO || error == ENXIO || error == ENODEV;
}

void SleepFor(timespec pause) {
  while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
  }
}

timespec ToTimespec(std::chrono::nanoseconds duration) {
  const int64_t nanoseconds = std::max<int64_t>(duration.count(), 0);
  return {static_cast<time_t>(nanoseconds / 1000000000),
          static_cast<long>(nanoseconds % 1000000000)};
}

timespec TimeLeft(SteadyClock::time_point deadline) {
  return ToTimespec(deadline - SteadyClock::now());
}

bool IsPseudoTerminal(int fd) {
  struct stat device {};
  if (fstat(fd, &device) != 0 || !S_ISCHR(device.st_mode)) {
    return false;
  }
  const unsigned deviceMajor = major(device.st_rdev);
  return deviceMajor >= kFirstPtySlaveMajor && deviceMajor <= kLastPtySlaveMajor;
}

// A program holding the device's flock (this tool in another process, or any tool that locks
// ports the same way) makes flock fail; one that set TIOCEXCL already made open() fail with
// EBUSY. Both are reported as EBUSY, "Device or resource busy".
int TakeExclusively(int fd) {
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    return errno == EWOULDBLOCK ? EBUSY : errno;
  }
  // Keeps out programs that do not use flock; root passes it anyway.
  if (ioctl(fd, TIOCEXCL) != 0 && errno != ENOTTY && errno != EINVAL) {
    return errno;
  }
  return 0;
}

// tcsetattr reports success when any part of a request was applied, so the device's own copy
// is the judge. EINVAL is judged the same way: a pseudo-terminal answers EINVAL when a request
// for parity changes nothing (it drops PARENB, which leaves its settings as they were), which
// happens on every open after the first with the same settings.
int ApplyModeFlags(int fd, const LineSettings& settings) {
  termios current{};
  if (tcgetattr(fd, &current) != 0) {
    return errno;
  }
  const termios wanted = BuildLineTermios(current, settings);
  if (tcsetattr(fd, TCSANOW, &wanted) != 0 && errno != EINVAL) {
    return errno;
  }
  termios actual{};
  if (tcgetattr(fd, &actual) != 0) {
    return errno;
  }
  const tcflag_t mayDiffer = IsPseudoTerminal(fd) ? kPseudoTerminalDroppedBits : 0;
  return LineTermiosApplied(wanted, actual, mayDiffer) ? 0 : EINVAL;
}

// Last of the termios calls: a rate without a Bxxx constant goes in through termios2, which a
// classic call afterwards would undo. EINVAL is judged by the stored rates, as above.
int ApplySpeed(int fd, uint32_t baudRate) {
  if (!StandardSpeed(baudRate)) {
    if (const int error = SetArbitrarySpeed(fd, baudRate); error != 0 && error != EINVAL) {
      return error;
    }
  }
  StoredSpeeds stored;
  if (const int error = ReadStoredSpeeds(fd, stored); error != 0) {
    return error;
  }
  return CloseEnough(stored.input, baudRate) && CloseEnough(stored.output, baudRate) ? 0 : EINVAL;
}

// USB adapters hold received bytes up to a latency timer (16 ms for FTDI) unless asked for low
// latency. Pseudo-terminals and many drivers refuse; the line works either way.
void RequestLowLatency(int fd) {
  serial_struct info{};
  if (ioctl(fd, TIOCGSERIAL, &info) == 0 && (info.flags & ASYNC_LOW_LATENCY) == 0) {
    info.flags |= ASYNC_LOW_LATENCY;
    ioctl(fd, TIOCSSERIAL, &info);
  }
}

// open() raised DTR and RTS; the box wants both low. After the termios calls, since a speed
// change can raise them again. A pseudo-terminal has no modem lines (ENOTTY).
int DropModemLines(int fd) {
  int lines = TIOCM_DTR | TIOCM_RTS;
  if (ioctl(fd, TIOCMBIC, &lines) != 0 && errno != ENOTTY && errno != EINVAL) {
    return errno;
  }
  return 0;
}

// The termios driver for real serial devices and pseudo-terminals. The open is exclusive (flock
// and TIOCEXCL); a busy device fails with EBUSY. A far end that hangs up (unplugged adapter,
// closed pseudo-terminal master) leaves the port open but dead: reads find nothing, writes fail,
// and poll pauses still last 1 ms.
class TermiosSerial final : public SerialDriver {
 public:
  TermiosSerial() = default;
  ~TermiosSerial() override { Close(); }
  TermiosSerial(const TermiosSerial&) = delete;
  TermiosSerial& operator=(const TermiosSerial&) = delete;

  bool Open(const std::string& device, const LineSettings& settings) override;
  void Close() override;
  bool IsOpen() const override { return fd_ >= 0; }
  int32_t BytesWaiting() override;
  int32_t Read(uint8_t* buffer, int32_t max) override;
  int32_t Write(const uint8_t* buffer, int32_t count, uint32_t timeoutMs) override;
  bool PurgeRx() override { return fd_ >= 0 && tcflush(fd_, TCIFLUSH) == 0; }
  bool PurgeTx() override { return fd_ >= 0 && tcflush(fd_, TCOFLUSH) == 0; }
  uint32_t WaitForInput(uint32_t pauses) override;
  uint64_t InputErrors() override;
  OpenFailure LastOpenFailure() const override { return failure_; }

 private:
  int OpenConfigured(const std::string& path, const LineSettings& settings);
  bool WaitUntilWritable(SteadyClock::time_point deadline);
  void NoteError(int error);

  int fd_ = -1;
  bool holdsExclusive_ = false;
  // Set when the far end hung up: from then on the line only fails, and a poll pause sleeps
  // instead of polling a descriptor that reports POLLHUP at once, forever.
  bool hungUp_ = false;
  OpenFailure failure_;
};

bool TermiosSerial::Open(const std::string& device, const LineSettings& settings) {
  Close();
  if (const int error = OpenConfigured(device, settings); error != 0) {
    Close();
    failure_ = {device, error, std::generic_category().message(error)};
    return false;
  }
  return true;
}

int TermiosSerial::OpenConfigured(const std::string& path, const LineSettings& settings) {
  if (!IsSupported(settings)) {
    return EINVAL;
  }
  fd_ = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) {
    return errno;
  }
  if (const int error = TakeExclusively(fd_); error != 0) {
    return error;
  }
  holdsExclusive_ = true;
  if (const int error = ApplyModeFlags(fd_, settings); error != 0) {
    return error;
  }
  if (const int error = ApplySpeed(fd_, settings.baudRate); error != 0) {
    return error;
  }
  RequestLowLatency(fd_);
  if (const int error = DropModemLines(fd_); error != 0) {
    return error;
  }
  return tcflush(fd_, TCIOFLUSH) == 0 ? 0 : errno;
}

void TermiosSerial::Close() {
  if (fd_ >= 0) {
    // Unsent output would make close() wait for it to drain, up to 30 s.
    tcflush(fd_, TCOFLUSH);
    // A pseudo-terminal keeps TIOCEXCL past its slave's last close, which would refuse the
    // next open by a user without root. Only the holder clears it: after a refused open it
    // belongs to the other program.
    if (holdsExclusive_) {
      ioctl(fd_, TIOCNXCL);
    }
    close(fd_);  // also releases the flock
  }
  fd_ = -1;
  holdsExclusive_ = false;
  hungUp_ = false;
}

void TermiosSerial::NoteError(int error) {
  if (IsHangUp(error)) {
    hungUp_ = true;
  }
}

int32_t TermiosSerial::BytesWaiting() {
  if (fd_ < 0 || hungUp_) {
    return 0;
  }
  int waiting = 0;
  if (ioctl(fd_, FIONREAD, &waiting) != 0) {
    NoteError(errno);
    return 0;
  }
  return waiting;
}

// The driver's own counters (TIOCGICOUNT), which serial drivers keep whatever the line's flags:
// reading them leaves the settings of an open and the bytes read as they are. Without INPCK
// (no parity) an errored byte is read unchanged, and marking it (PARMRK) would insert bytes
// into binary data.
uint64_t TermiosSerial::InputErrors() {
  serial_icounter_struct counts{};
  if (fd_ < 0 || hungUp_ || ioctl(fd_, TIOCGICOUNT, &counts) != 0) {
    return 0;
  }
  return uint64_t{static_cast<uint32_t>(counts.frame)} + static_cast<uint32_t>(counts.parity);
}

int32_t TermiosSerial::Read(uint8_t* buffer, int32_t max) {
  if (fd_ < 0 || hungUp_ || max <= 0) {
    return 0;
  }
  const ssize_t count = read(fd_, buffer, static_cast<size_t>(max));
  if (count < 0) {
    NoteError(errno);  // EAGAIN and EINTR: nothing yet
    return 0;
  }
  return static_cast<int32_t>(count);
}

int32_t TermiosSerial::Write(const uint8_t* buffer, int32_t count, uint32_t timeoutMs) {
  if (fd_ < 0 || hungUp_ || count <= 0) {
    return 0;
  }
  const auto deadline = SteadyClock::now() + std::chrono::milliseconds(timeoutMs);
  int32_t written = 0;
  while (written < count) {
    const ssize_t taken = write(fd_, buffer + written, static_cast<size_t>(count - written));
    if (taken > 0) {
      written += static_cast<int32_t>(taken);
    } else if (taken < 0 && errno != EAGAIN && errno != EINTR) {
      NoteError(errno);
      return 0;
    }
    if (written < count && !WaitUntilWritable(deadline)) {
      return 0;
    }
  }
  return written;
}

bool TermiosSerial::WaitUntilWritable(SteadyClock::time_point deadline) {
  while (SteadyClock::now() < deadline) {
    pollfd entry{fd_, POLLOUT, 0};
    const timespec left = TimeLeft(deadline);
    const int ready = ppoll(&entry, 1, &left, nullptr);
    if (ready > 0) {
      if ((entry.revents & kHangUpEvents) != 0) {
        hungUp_ = true;
        return false;
      }
      return true;
    }
    if (ready < 0 && errno != EINTR) {
      return false;
    }
  }
  return false;
}

uint32_t TermiosSerial::WaitForInput(uint32_t pauses) {
  const auto start = SteadyClock::now();
  if (fd_ >= 0 && !hungUp_) {
    pollfd entry{fd_, POLLIN, 0};
    const int ready = poll(&entry, 1, static_cast<int>(std::min<uint32_t>(pauses, INT32_MAX)));
    if (ready <= 0 || (entry.revents & kHangUpEvents) == 0) {
      return PausesElapsed(SteadyClock::now() - start, pauses);
    }
    // A hung-up descriptor reports POLLHUP at once, forever: the rest is slept instead.
    hungUp_ = true;
  }
  SleepFor(TimeLeft(start + std::chrono::milliseconds(pauses)));
  return pauses;
}

}  // namespace

std::unique_ptr<SerialDriver> MakeSystemSerialDriver() {
  return std::make_unique<TermiosSerial>();
}

void SystemClock::Sleep(uint32_t ms) {
  SleepFor(ToTimespec(std::chrono::milliseconds(ms)));
}

std::string DefaultComDevice(int32_t comNumber) {
  return "/dev/ttyS" + std::to_string(comNumber - 1);
}

std::string ComDevice(std::string_view settingsText, int32_t comNumber) {
  return ComDeviceAmong(PresentPorts(settingsText), comNumber);
}

std::string OpenFailureCode(const OpenFailure& failure) {
  return "errno " + std::to_string(failure.errorNumber);
}

std::string OpenFailureHint(const OpenFailure& failure) {
  const std::string& device = failure.device;
  switch (failure.errorNumber) {
    case EACCES:
    case EPERM:
      return "add your user to the dialout group (sudo usermod -aG dialout $USER), or install "
             "the udev rule, then log in again";
    case EBUSY:
    case EWOULDBLOCK:
      return device + " is in use by another program: close it (stbflash-cli doctor shows which)";
    case EIO:
      return "no UART answers behind " + device +
             ": plug in the adapter and choose its port (stbflash-cli ports lists them)";
    case ENOENT:
    case ENODEV:
    case ENXIO:
      return "no such device: plug in the adapter, or correct the port's [COMn]: line in "
             "setting.txt";
    default:
      return {};
  }
}

}  // namespace platform
