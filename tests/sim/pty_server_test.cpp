// The simulated bootloader served on a pseudo-terminal, reached through the kernel's tty layer.

#include <sys/eventfd.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "flash_fixture.h"
#include "platform/port_choice.h"
#include "platform/serial_driver.h"
#include "protocol/command.h"
#include "protocol/link.h"
#include "pty_fixture.h"
#include "serial/serial_port.h"
#include "sim/bootloader_pty.h"

namespace sim_test {
namespace {

class PtyServerTest : public testing::Test {
 protected:
  void Start(sim::Config config, uint32_t baudRate = 0) {
    std::string error;
    server_ = sim::PtyServer::Open(error);
    ASSERT_NE(server_, nullptr) << error;
    box_ = std::make_unique<sim::Bootloader>(FlashOf(ThreeChunks(), kTwoMiB), config);
    options_.baudRate = baudRate;
    options_.onCommand = [this](const std::string& command) {
      const std::lock_guard lock(mutex_);
      reported_.push_back(command);
    };
    serving_ = std::thread([this] { served_ = server_->Serve(*box_, options_, stop_, error_); });
  }
  // The box is the test's alone again when this returns.
  void StopServing() {
    if (serving_.joinable()) {
      const uint64_t one = 1;
      EXPECT_EQ(write(stop_, &one, sizeof one), static_cast<ssize_t>(sizeof one));
      serving_.join();
      EXPECT_TRUE(served_) << error_;
      // Taken back, so that a box served next is not stopped at once.
      uint64_t stops = 0;
      EXPECT_EQ(read(stop_, &stops, sizeof stops), static_cast<ssize_t>(sizeof stops));
    }
  }
  void TearDown() override {
    StopServing();
    close(stop_);
  }
  // Writes the bytes and waits for count answer bytes.
  Bytes Exchange(int port, const Bytes& bytes, size_t count) {
    EXPECT_TRUE(WriteAll(port, bytes));
    return ReadBytes(port, count, 5000);
  }
  std::vector<std::string> Reported() {
    const std::lock_guard lock(mutex_);
    return reported_;
  }

  int stop_ = eventfd(0, EFD_CLOEXEC);
  std::unique_ptr<sim::PtyServer> server_;
  std::unique_ptr<sim::Bootloader> box_;
  sim::PtyOptions options_;
  std::thread serving_;
  bool served_ = false;
  std::string error_;
  std::mutex mutex_;
  std::vector<std::string> reported_;
};

TEST_F(PtyServerTest, HostMayCloseAndReopenThePortAgainAndAgain) {
  Start(VersionConfig(32));
  for (int session = 0; session < 20; ++session) {
    const int port = OpenRawPort(server_->SlavePath());
    ASSERT_GE(port, 0) << session;
    EXPECT_EQ(Exchange(port, Text("comtest 10\r"), 11), Text("comtest 10\r")) << session;
    EXPECT_EQ(Exchange(port, Text("zeq  DVB-S"), 10), Text("zeq  DVB-S")) << session;
    close(port);
  }
  EXPECT_EQ(Reported().size(), 20u);
}

TEST_F(PtyServerTest, EveryByteValuePassesBothWays) {
  Start(VersionConfig(16));
  const int port = OpenRawPort(server_->SlavePath());
  ASSERT_GE(port, 0);
  Bytes all(256);
  for (size_t i = 0; i < all.size(); ++i) {
    all[i] = static_cast<uint8_t>(i);
  }
  ASSERT_EQ(Exchange(port, Text("address 0\r"), 11), Text("address 0\rO"));
  ASSERT_EQ(Exchange(port, Text("transfer 256\r"), 13), Text("transfer 256\r"));
  EXPECT_EQ(Exchange(port, WithCrc(all), 1), Bytes{'O'});
  ASSERT_EQ(Exchange(port, Text("dump 0 256\r"), 15),
            Concat({Text("dump 0 256\r"), BigEndian(256)}));
  // The dump reads the flash, so burn first.
  ASSERT_EQ(Exchange(port, Text("burn\r"), 5 + 1 + 4 * 7 + 1).back(), 'F');
  ASSERT_EQ(Exchange(port, Text("dump 0 256\r"), 15),
            Concat({Text("dump 0 256\r"), BigEndian(256)}));
  EXPECT_EQ(Exchange(port, Bytes{'H'}, 8 + 256 + 4),
            Concat({BigEndian(0), BigEndian(256), WithCrc(all)}));
  close(port);
  EXPECT_EQ(Reported(), (std::vector<std::string>{"address 0", "transfer 256", "dump 0 256", "burn",
                                                  "dump 0 256"}));
}

TEST_F(PtyServerTest, PacedLineTakesAtLeastTheLineTime) {
  constexpr uint32_t kBaud = 9600;
  Start(VersionConfig(32), kBaud);
  const int port = OpenRawPort(server_->SlavePath());
  ASSERT_GE(port, 0);
  const Bytes line = Text("version -r\r");
  const size_t answerSize = line.size() + 2 + 386 + 4;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Exchange(port, line, answerSize).size(), answerSize);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  // The echo follows the command byte by byte, and the rest of the answer follows the echo:
  // one byte time for each byte of the answer at least.
  const auto byteTime = std::chrono::microseconds(11'000'000 / kBaud);
  EXPECT_GE(elapsed, byteTime * static_cast<int>(answerSize));
  close(port);
}

// The serial layer's own termios driver, as the workers use it: each job opens the port,
// probes and closes it again.
TEST_F(PtyServerTest, SerialDriverTalksToTheBoxSessionAfterSession) {
  Start(VersionConfig(32));
  Link link(platform::MakeSystemSerialDriver());
  const platform::PortChoice port{"COM1", server_->SlavePath(), {115200, 2, 1}};
  for (int session = 0; session < 5; ++session) {
    ASSERT_TRUE(ComOpen(link.Port(), port)) << session;
    EXPECT_EQ(SendCommand(link, "comtest 10\r", 50), RC_SUCCESS) << session;
    EXPECT_EQ(SendCommand(link, "zeq  DVB-S", 100), RC_SUCCESS) << session;
    ASSERT_EQ(SendCommandLine(link, "address 4096\r"), RC_SUCCESS) << session;
    uint8_t answer = 0;
    EXPECT_TRUE(ComRead(link.Port(), &answer, 1, 1000)) << session;
    EXPECT_EQ(answer, 'O') << session;
    ComClose(link.Port());
  }
  EXPECT_EQ(Reported().size(), 10u);
}

// A box standing at one rate and parity reads the host's settings from the pseudo-terminal:
// only a host set the same way gets its byte echoed; any other gets an echo, but a spoilt one.
TEST_F(PtyServerTest, ABoxStandingAtOneLineUnderstandsOnlyAHostSetTheSameWay) {
  struct HostCase {
    platform::LineSettings host;
    bool understood;
  };
  const std::vector<std::pair<platform::LineSettings, std::vector<HostCase>>> boxes = {
      {{9600, 1, 1},
       {{{9600, 1, 1}, true},
        {{9600, 0, 1}, false},
        {{9600, 2, 1}, false},
        {{9600, 3, 1}, false},
        {{9600, 4, 1}, false},
        {{19200, 1, 1}, false},
        {{14400, 1, 1}, false}}},
      {{14400, 3, 1}, {{{14400, 3, 1}, true}, {{14400, 4, 1}, false}, {{9600, 3, 1}, false}}},
      {{115200, 2, 1}, {{{115200, 2, 1}, true}, {{115200, 0, 1}, false}}},
      {{115200, 0, 1}, {{{115200, 0, 1}, true}, {{115200, 2, 1}, false}}},
  };
  for (const auto& [boxLine, hosts] : boxes) {
    sim::Config config = VersionConfig(32);
    config.line = boxLine;
    Start(config);
    Link link(platform::MakeSystemSerialDriver());
    for (const HostCase& c : hosts) {
      SCOPED_TRACE(std::to_string(boxLine.baudRate) + "/" + std::to_string(boxLine.parity) +
                   " host " + std::to_string(c.host.baudRate) + "/" +
                   std::to_string(c.host.parity));
      ASSERT_TRUE(ComOpen(link.Port(), {"COM1", server_->SlavePath(), c.host}));
      ASSERT_EQ(ComWriteByte(link.Port(), 'c'), 1);
      uint8_t echo = 0;
      ASSERT_TRUE(ComRead(link.Port(), &echo, 1, 5000)) << "an echo comes either way";
      EXPECT_EQ(echo == 'c', c.understood) << int(echo);
      ComClose(link.Port());
    }
    StopServing();
  }
}

// A box that lost its power mid-burn answers nothing while the host keeps the port open; the
// host's close switches it on again, at its prompt, on the flash the loss left.
TEST_F(PtyServerTest, PowerLossLastsUntilTheHostClosesThePort) {
  sim::Config config = VersionConfig(16);
  config.faults.powerLossAfterKiB = 2;
  Start(config);
  const Bytes newFlash = FlashOf(ThreeChunks(77), kTwoMiB);
  const std::span<const uint8_t> block = std::span(newFlash).subspan(0x4000, 0x10200);
  int port = OpenRawPort(server_->SlavePath());
  ASSERT_GE(port, 0);
  ASSERT_EQ(Exchange(port, Text("address 16384\r"), 15), Text("address 16384\rO"));
  ASSERT_EQ(Exchange(port, Text("transferraw 66048\r"), 19), Text("transferraw 66048\rO"));
  for (size_t at = 0; at < block.size(); at += 1024) {
    ASSERT_EQ(
        Exchange(port, WithCrc(block.subspan(at, std::min<size_t>(1024, block.size() - at))), 1),
        Bytes{'O'})
        << at;
  }
  // The power fails 2 KiB into the burn, before its first report (at 16 KiB).
  ASSERT_TRUE(WriteAll(port, Text("burn\r")));
  EXPECT_EQ(ReadBytes(port, 7, 500), Text("burn\rO"));
  ASSERT_TRUE(WriteAll(port, Text("comtest 10\r")));
  EXPECT_EQ(ReadBytes(port, 1, 500), Bytes{});
  close(port);

  port = OpenRawPort(server_->SlavePath());
  ASSERT_GE(port, 0);
  EXPECT_EQ(Exchange(port, Text("comtest 10\r"), 11), Text("comtest 10\r"));
  EXPECT_EQ(Exchange(port, Text("zeq  DVB-S"), 10), Text("zeq  DVB-S"));
  const Bytes information = Exchange(port, Text("version -r\r"), 11 + 2 + 386 + 4);
  ASSERT_EQ(information.size(), 11 + 2 + 386 + 4u);
  EXPECT_EQ(Bytes(information.begin() + 15 + 128, information.begin() + 15 + 256),
            Bytes(block.begin(), block.begin() + 128));
  // A package across the cut: new bytes up to 0x4800, old after.
  Bytes cut = FlashOf(ThreeChunks(), kTwoMiB);
  std::copy_n(block.begin(), 2048, cut.begin() + 0x4000);
  ASSERT_EQ(Exchange(port, Text("dump 17920 1024\r"), 20),
            Concat({Text("dump 17920 1024\r"), BigEndian(1024)}));
  EXPECT_EQ(Exchange(port, Bytes{'H'}, 8 + 1024 + 4),
            Concat({BigEndian(0), BigEndian(1024), WithCrc(std::span(cut).subspan(0x4600, 1024))}));
  close(port);
  StopServing();
  EXPECT_EQ(box_->Flash(), cut);
}

}  // namespace
}  // namespace sim_test
