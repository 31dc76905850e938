// The termios driver over real pseudo-terminals. The far end is the master, left as the kernel
// made it. This file reads the slave's stored rates with TCGETS2, so it must not include
// <termios.h>.
#include <asm/termbits.h>
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <numeric>
#include <string>
#include <system_error>
#include <vector>

#include "platform/port_choice.h"
#include "platform/pseudo_terminal.h"
#include "platform/serial_driver.h"
#include "serial/serial_port.h"

namespace {

using Bytes = std::vector<uint8_t>;
using std::chrono::milliseconds;
using std::chrono::steady_clock;

// Generous: only a broken line waits this long.
constexpr int kFarEndWaitMs = 2000;
constexpr int32_t kReadBudget = 2000;

milliseconds ThreadCpuTime() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  const auto micros = [](const timeval& t) {
    return std::chrono::seconds(t.tv_sec) + std::chrono::microseconds(t.tv_usec);
  };
  return std::chrono::duration_cast<milliseconds>(micros(usage.ru_utime) + micros(usage.ru_stime));
}

// What another program gets when it tries to take the device: 0 when it got it.
int TakeLikeAnotherProgram(const std::string& path, int& fd) {
  fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    return errno;
  }
  return flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : errno;
}

class TermiosDriverTest : public testing::Test {
 protected:
  // The test's pseudo-terminal, as a front end chooses it for a port.
  platform::PortChoice Choice(uint32_t baudRate = 115200, uint32_t parity = 2) const {
    return {"COM5", pty_.SlavePath(), {baudRate, parity, 1}};
  }

  void SendFromFarEnd(const Bytes& bytes) {
    ASSERT_EQ(write(pty_.MasterFd(), bytes.data(), bytes.size()),
              static_cast<ssize_t>(bytes.size()));
  }

  // Whatever reaches the far end, up to count bytes.
  Bytes ReceiveAtFarEnd(size_t count) {
    Bytes received(count);
    size_t done = 0;
    pollfd entry{pty_.MasterFd(), POLLIN, 0};
    while (done < count && poll(&entry, 1, kFarEndWaitMs) > 0) {
      const ssize_t n = read(pty_.MasterFd(), received.data() + done, count - done);
      if (n <= 0) {
        break;
      }
      done += static_cast<size_t>(n);
    }
    received.resize(done);
    return received;
  }

  void WaitUntilWaiting(int32_t count) {
    for (int32_t poll = 0; poll < kReadBudget && driver_.BytesWaiting() < count; ++poll) {
      driver_.WaitForInput(1);
    }
    ASSERT_EQ(driver_.BytesWaiting(), count);
  }

  void ExchangeOneByteEachWay() {
    SendFromFarEnd({0xA5});
    uint8_t in = 0;
    ASSERT_TRUE(ComRead(port_, &in, 1, kReadBudget));
    EXPECT_EQ(in, 0xA5);
    ASSERT_EQ(ComWriteByte(port_, 0x5A), 1);
    EXPECT_EQ(ReceiveAtFarEnd(1), Bytes{0x5A});
  }

  platform::PseudoTerminal pty_;
  const std::unique_ptr<platform::SerialDriver> systemDriver_ = platform::MakeSystemSerialDriver();
  platform::SerialDriver& driver_ = *systemDriver_;
  platform::SystemClock clock_;
  SerialPort port_{driver_, clock_};
};

TEST_F(TermiosDriverTest, AllByteValuesCrossBothWaysUnchanged) {
  ASSERT_TRUE(ComOpen(port_, Choice())) << ComLastOpenFailure(port_).reason;
  Bytes all(256);
  std::iota(all.begin(), all.end(), uint8_t{0});

  SendFromFarEnd(all);
  Bytes in(all.size());
  ASSERT_TRUE(ComRead(port_, in.data(), static_cast<int32_t>(in.size()), kReadBudget));
  EXPECT_EQ(in, all);

  // An echo of the bytes above would reach the far end first and spoil this comparison.
  ASSERT_EQ(ComWrite(port_, all.data(), static_cast<int32_t>(all.size())), 256);
  EXPECT_EQ(ReceiveAtFarEnd(all.size()), all);
}

TEST_F(TermiosDriverTest, CountsReadsAndPurgesWaitingBytes) {
  ASSERT_TRUE(driver_.Open(pty_.SlavePath(), {})) << driver_.LastOpenFailure().reason;
  SendFromFarEnd({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  WaitUntilWaiting(10);

  uint8_t in[4] = {};
  ASSERT_EQ(driver_.Read(in, 4), 4);
  EXPECT_EQ(Bytes(in, in + 4), (Bytes{1, 2, 3, 4}));
  EXPECT_EQ(driver_.BytesWaiting(), 6);

  EXPECT_TRUE(driver_.PurgeRx());
  EXPECT_EQ(driver_.BytesWaiting(), 0);
  EXPECT_EQ(driver_.Read(in, 4), 0);
  EXPECT_TRUE(driver_.PurgeTx());

  driver_.Close();
  EXPECT_FALSE(driver_.IsOpen());
  EXPECT_FALSE(driver_.PurgeRx());
  EXPECT_FALSE(driver_.PurgeTx());
  EXPECT_EQ(driver_.BytesWaiting(), 0);
}

TEST_F(TermiosDriverTest, WriteThatCannotDrainEndsAtItsLimit) {
  ASSERT_TRUE(driver_.Open(pty_.SlavePath(), {})) << driver_.LastOpenFailure().reason;
  const Bytes flood(1 << 20, 0x55);  // far more than a pseudo-terminal buffers; nobody reads
  constexpr uint32_t kLimitMs = 100;

  const auto start = steady_clock::now();
  EXPECT_EQ(driver_.Write(flood.data(), static_cast<int32_t>(flood.size()), kLimitMs), 0);
  EXPECT_GE(steady_clock::now() - start, milliseconds(kLimitMs));
  EXPECT_FALSE(ReceiveAtFarEnd(1).empty()) << "the part that fitted was sent";
}

TEST_F(TermiosDriverTest, SecondOpenOfTheSameDeviceIsRefused) {
  ASSERT_TRUE(driver_.Open(pty_.SlavePath(), {})) << driver_.LastOpenFailure().reason;
  int other = -1;
  // Root passes TIOCEXCL and meets the lock; anyone else meets TIOCEXCL.
  EXPECT_THAT(TakeLikeAnotherProgram(pty_.SlavePath(), other), testing::AnyOf(EWOULDBLOCK, EBUSY));
  if (other >= 0) {
    close(other);
  }
  driver_.Close();

  ASSERT_EQ(TakeLikeAnotherProgram(pty_.SlavePath(), other), 0);
  EXPECT_FALSE(driver_.Open(pty_.SlavePath(), {}));
  EXPECT_FALSE(driver_.IsOpen());
  const platform::OpenFailure failure = driver_.LastOpenFailure();
  EXPECT_EQ(failure.device, pty_.SlavePath());
  EXPECT_EQ(failure.errorNumber, EBUSY);
  EXPECT_EQ(failure.reason, "Device or resource busy");

  close(other);
  EXPECT_TRUE(driver_.Open(pty_.SlavePath(), {})) << driver_.LastOpenFailure().reason;
}

TEST_F(TermiosDriverTest, FarEndHangUpIsSeenAndNotSpunOn) {
  ASSERT_TRUE(ComOpen(port_, Choice())) << ComLastOpenFailure(port_).reason;
  pty_.CloseMaster();
  constexpr int32_t kBudget = 200;

  uint8_t in = 0;
  const auto start = steady_clock::now();
  const auto cpuBefore = ThreadCpuTime();
  EXPECT_FALSE(ComRead(port_, &in, 1, kBudget));
  const auto cpu = ThreadCpuTime() - cpuBefore;
  const auto elapsed = steady_clock::now() - start;

  // POLLHUP comes back at once on every poll: a driver that only polled would spend the whole
  // budget in a few microseconds, or burn the processor if it spun out the millisecond.
  EXPECT_GE(elapsed, milliseconds(kBudget)) << "each poll pause still lasts its millisecond";
  EXPECT_LT(cpu * 4, elapsed) << "the pauses sleep";
  EXPECT_EQ(ComWriteByte(port_, 0x01), 0);
  EXPECT_TRUE(port_.IsOpen()) << "the port stays open until its owner closes it";
}

TEST_F(TermiosDriverTest, ArbitraryRatesGoThroughTermios2) {
  struct Step {
    uint32_t rate;
    tcflag_t speedBits;
  };
  // In this order, so that a standard rate must also replace an arbitrary one.
  for (const Step step : {Step{14400, BOTHER}, Step{56000, BOTHER}, Step{9600, B9600},
                          Step{14400, BOTHER}, Step{115200, B115200}}) {
    SCOPED_TRACE(step.rate);
    ASSERT_TRUE(ComOpen(port_, Choice(step.rate))) << ComLastOpenFailure(port_).reason;
    termios2 stored{};
    // Termios requests on the master act on the slave's settings.
    ASSERT_EQ(ioctl(pty_.MasterFd(), TCGETS2, &stored), 0);
    EXPECT_EQ(stored.c_cflag & CBAUD, step.speedBits);
    EXPECT_EQ(stored.c_ospeed, step.rate);
    EXPECT_EQ(stored.c_ispeed, step.rate);
  }
  ExchangeOneByteEachWay();
}

// TIOCEXCL outlives the slave's last close on a pseudo-terminal: left set, it refuses the next
// open by a user without root.
int ExclusiveFlagOf(const std::string& path) {
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  int exclusive = -1;
  if (fd >= 0) {
    ioctl(fd, TIOCGEXCL, &exclusive);
    close(fd);
  }
  return exclusive;
}

TEST_F(TermiosDriverTest, CloseGivesUpExclusiveUseButARefusedOpenDoesNot) {
  ASSERT_TRUE(ComOpen(port_, Choice())) << ComLastOpenFailure(port_).reason;
  EXPECT_EQ(ExclusiveFlagOf(pty_.SlavePath()), 1);
  ComClose(port_);
  EXPECT_EQ(ExclusiveFlagOf(pty_.SlavePath()), 0);

  int holder = -1;
  ASSERT_EQ(TakeLikeAnotherProgram(pty_.SlavePath(), holder), 0);
  ASSERT_EQ(ioctl(holder, TIOCEXCL), 0);
  EXPECT_FALSE(ComOpen(port_, Choice()));
  EXPECT_EQ(ExclusiveFlagOf(pty_.SlavePath()), 1);
  ioctl(holder, TIOCNXCL);
  close(holder);
}

class ReopenTest : public TermiosDriverTest, public testing::WithParamInterface<uint32_t> {};

// The connect worker closes the port and the download worker opens it again with the same
// settings; a pseudo-terminal refuses a parity request that changes nothing with EINVAL.
TEST_P(ReopenTest, SameDeviceOpensAgainWithTheSameParity) {
  const uint32_t parity = GetParam();
  ASSERT_TRUE(ComOpen(port_, Choice(115200, parity))) << ComLastOpenFailure(port_).reason;
  ExchangeOneByteEachWay();
  ComClose(port_);
  ASSERT_TRUE(ComOpen(port_, Choice(115200, parity))) << ComLastOpenFailure(port_).reason;
  ExchangeOneByteEachWay();
  ASSERT_TRUE(ComOpen(port_, Choice(115200, parity))) << "open while open";
  ExchangeOneByteEachWay();
}

INSTANTIATE_TEST_SUITE_P(ParityCodes, ReopenTest, testing::Values(0u, 1u, 2u, 3u, 4u));

struct FailureCase {
  const char* name;
  const char* path;  // nullptr: the test's pseudo-terminal
  uint32_t baudRate;
  uint32_t parity;
  int errorNumber;
};

class OpenFailureTest : public TermiosDriverTest,
                        public testing::WithParamInterface<FailureCase> {};

TEST_P(OpenFailureTest, ComOpenFailsWithTheReasonAndLeavesThePortClosed) {
  const FailureCase& c = GetParam();
  const std::string path = c.path != nullptr ? c.path : pty_.SlavePath();
  const platform::PortChoice choice{"COM7", path, {c.baudRate, c.parity, 1}};

  EXPECT_FALSE(ComOpen(port_, choice));
  EXPECT_FALSE(port_.IsOpen());
  const platform::OpenFailure failure = ComLastOpenFailure(port_);
  EXPECT_EQ(failure.device, path);
  EXPECT_EQ(failure.errorNumber, c.errorNumber);
  EXPECT_EQ(failure.reason, std::generic_category().message(c.errorNumber));
  ComClose(port_);
  EXPECT_FALSE(port_.IsOpen());
}

INSTANTIATE_TEST_SUITE_P(
    Devices, OpenFailureTest,
    testing::Values(FailureCase{"Missing", "/dev/stbflash-no-such-tty", 115200, 2, ENOENT},
                    FailureCase{"NotATerminal", "/dev/null", 115200, 2, ENOTTY},
                    FailureCase{"UnknownParity", nullptr, 115200, 5, EINVAL},
                    FailureCase{"RateZero", nullptr, 0, 2, EINVAL}),
    [](const testing::TestParamInfo<FailureCase>& row) { return row.param.name; });

}  // namespace
