// The Win32 serial driver on a real port: COM1 must be a line whose far end sends back every
// byte it gets (under Wine, a pseudo-terminal with an echoing master; the Linux suite
// wine_end_to_end_tests sets that up and runs this program).
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <numeric>
#include <thread>
#include <vector>

#include "platform/serial_driver.h"
#include "platform/win32_system.h"

namespace {

constexpr const char* kEchoingPort = "\\\\.\\COM1";
// Wine maps the host's serial devices to low COM numbers; no prefix maps this one.
constexpr const char* kMissingPort = "\\\\.\\COM250";
constexpr platform::LineSettings kLine{115200, 2, 1};
// Far beyond what an echo takes: a limit for a broken line, not a measurement.
constexpr int kPollLimit = 5000;
constexpr uint32_t kWriteLimitMs = 5000;
// Far more than the driver's receive queue (4096 bytes), and far more than a pseudo-terminal
// holds: the far end is held up again and again by a full queue and refills it to the brim.
constexpr size_t kBurstSize = 256 * 1024;
constexpr int32_t kWritePiece = 4096;
// The sizes the burst is read in, in turn: single bytes as a plain dump reads them, odd sizes,
// and more than the driver takes from the system in one read.
constexpr std::array<int32_t, 4> kReadPieces = {1, 13, 1024, 5000};
// Far beyond what the next byte of a burst at full speed takes: a wait that spends it all has
// slept through bytes on their way (a receive event that never came), as a plain dump's byte
// budget would. Also what a wait with a byte already there must not spend.
constexpr uint32_t kLongWait = 5000;

class Win32SerialTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(driver_->Open(kEchoingPort, kLine)); }

  // What arrives within the poll limit, up to count bytes.
  std::vector<uint8_t> ReadUpTo(size_t count) {
    std::vector<uint8_t> bytes;
    for (int poll = 0; poll < kPollLimit && bytes.size() < count; ++poll) {
      uint8_t piece[256];
      const int32_t wanted = static_cast<int32_t>(std::min(count - bytes.size(), sizeof piece));
      const int32_t got = driver_->Read(piece, wanted);
      bytes.insert(bytes.end(), piece, piece + got);
      if (bytes.size() < count) {
        driver_->WaitForInput(1);
      }
    }
    return bytes;
  }

  // Reads as the serial layer does, in pieces of each of kReadPieces' sizes in turn: what is
  // waiting, then a wait for more with a poll budget. Stops early when a wait spends its whole
  // budget with nothing arrived.
  std::vector<uint8_t> ReadBurst(size_t count) {
    std::vector<uint8_t> bytes;
    std::vector<uint8_t> piece(static_cast<size_t>(kReadPieces.back()));
    for (size_t turn = 0; bytes.size() < count; ++turn) {
      const auto wanted = static_cast<int32_t>(std::min<size_t>(
          count - bytes.size(), static_cast<size_t>(kReadPieces[turn % kReadPieces.size()])));
      const int32_t got = driver_->Read(piece.data(), wanted);
      bytes.insert(bytes.end(), piece.begin(), piece.begin() + got);
      if (got == 0 && driver_->WaitForInput(kLongWait) == kLongWait &&
          driver_->BytesWaiting() == 0) {
        break;
      }
    }
    return bytes;
  }

  bool WaitForWaitingBytes(int32_t count) {
    for (int poll = 0; poll < kPollLimit; ++poll) {
      if (driver_->BytesWaiting() >= count) {
        return true;
      }
      driver_->WaitForInput(1);
    }
    return false;
  }

  std::unique_ptr<platform::SerialDriver> driver_ = platform::MakeSystemSerialDriver();
};

TEST_F(Win32SerialTest, AllByteValuesCrossBothWaysUnchanged) {
  std::vector<uint8_t> all(256);
  std::iota(all.begin(), all.end(), uint8_t{0});
  ASSERT_EQ(driver_->Write(all.data(), 256, kWriteLimitMs), 256);
  EXPECT_EQ(ReadUpTo(256), all);
}

// Bytes that keep coming while the receive queue refills to the size it had are seen at once,
// not after a whole wait: some drivers (Wine's among them) leave the receive event unsignalled
// for them. The far end echoes the burst as fast as the line takes it, written from a second
// thread while this one reads.
TEST_F(Win32SerialTest, ABurstLargerThanTheReceiveQueueArrivesWholeAndInOrder) {
  std::vector<uint8_t> burst(kBurstSize);
  for (size_t i = 0; i < burst.size(); ++i) {
    burst[i] = static_cast<uint8_t>(i * 7 + i / 251);  // a byte lost or repeated shows
  }
  std::atomic<size_t> written{0};
  std::thread writer([&] {
    while (written < burst.size() &&
           driver_->Write(burst.data() + written, kWritePiece, kWriteLimitMs) == kWritePiece) {
      written += kWritePiece;
    }
  });
  const std::vector<uint8_t> received = ReadBurst(burst.size());
  writer.join();
  EXPECT_EQ(written.load(), burst.size());
  ASSERT_EQ(received.size(), burst.size());
  const auto [differs, expected] = std::mismatch(received.begin(), received.end(), burst.begin());
  EXPECT_EQ(differs, received.end()) << "first difference at byte " << differs - received.begin();
}

TEST_F(Win32SerialTest, CountsWaitingBytesAndPurgesThem) {
  const uint8_t bytes[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  ASSERT_EQ(driver_->Write(bytes, 10, kWriteLimitMs), 10);
  ASSERT_TRUE(WaitForWaitingBytes(10));
  EXPECT_EQ(driver_->BytesWaiting(), 10);
  EXPECT_TRUE(driver_->PurgeRx());
  EXPECT_EQ(driver_->BytesWaiting(), 0);
  uint8_t byte = 0;
  EXPECT_EQ(driver_->Read(&byte, 1), 0);
  EXPECT_TRUE(driver_->PurgeTx());
}

// The driver takes all that has arrived from the system in one read and hands it out as asked:
// what it took and has not handed out yet is input a wait sees at once, and goes with a purge
// or a close as the system's queue does.
TEST_F(Win32SerialTest, BytesTakenButNotYetReadCountAsInputUntilAPurgeOrAClose) {
  const std::vector<std::pair<const char*, std::function<void()>>> ends = {
      {"purge", [&] { EXPECT_TRUE(driver_->PurgeRx()); }},
      {"close", [&] {
         driver_->Close();
         ASSERT_TRUE(driver_->Open(kEchoingPort, kLine));
       }}};
  for (const auto& [name, end] : ends) {
    SCOPED_TRACE(name);
    const uint8_t bytes[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    ASSERT_EQ(driver_->Write(bytes, 10, kWriteLimitMs), 10);
    ASSERT_TRUE(WaitForWaitingBytes(10));
    uint8_t first = 0;
    ASSERT_EQ(driver_->Read(&first, 1), 1);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(driver_->BytesWaiting(), 9);
    EXPECT_EQ(driver_->WaitForInput(kLongWait), 1U);
    end();
    EXPECT_EQ(driver_->BytesWaiting(), 0);
    const uint8_t next[3] = {20, 21, 22};
    ASSERT_EQ(driver_->Write(next, 3, kWriteLimitMs), 3);
    EXPECT_EQ(ReadUpTo(3), (std::vector<uint8_t>{20, 21, 22}));
  }
}

// Slice after slice, a wait with nothing arriving spends its whole budget, open or closed.
TEST_F(Win32SerialTest, AWaitWithNothingArrivingSpendsItsWholeBudget) {
  constexpr uint32_t kBudget = 50;
  EXPECT_EQ(driver_->WaitForInput(kBudget), kBudget);
  driver_->Close();
  EXPECT_EQ(driver_->WaitForInput(kBudget), kBudget);
}

TEST_F(Win32SerialTest, ASecondOpenOfThePortIsRefusedUntilTheFirstCloses) {
  if (platform::RunningUnderWine()) {
    GTEST_SKIP() << "Wine lets any number of openers share a COM port";
  }
  const auto second = platform::MakeSystemSerialDriver();
  EXPECT_FALSE(second->Open(kEchoingPort, kLine));
  const platform::OpenFailure failure = second->LastOpenFailure();
  EXPECT_EQ(failure.device, kEchoingPort);
  EXPECT_EQ(failure.errorNumber, ERROR_ACCESS_DENIED);
  EXPECT_NE(platform::OpenFailureHint(failure).find("another program"), std::string::npos);
  driver_->Close();
  EXPECT_TRUE(second->Open(kEchoingPort, kLine));
}

TEST_F(Win32SerialTest, OpensAgainWithTheSameSettingsForEveryParity) {
  for (uint32_t parity = 0; parity <= platform::kSpaceParity; ++parity) {
    SCOPED_TRACE(parity);
    for (int open = 0; open < 2; ++open) {
      driver_->Close();
      ASSERT_TRUE(driver_->Open(kEchoingPort, {115200, parity, 1}));
    }
  }
}

TEST_F(Win32SerialTest, AMissingPortGivesTheSystemsReasonAndThePortsPresent) {
  const auto missing = platform::MakeSystemSerialDriver();
  EXPECT_FALSE(missing->Open(kMissingPort, kLine));
  EXPECT_FALSE(missing->IsOpen());
  const platform::OpenFailure failure = missing->LastOpenFailure();
  EXPECT_EQ(failure.device, kMissingPort);
  EXPECT_EQ(failure.errorNumber, ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(failure.reason.empty());
  EXPECT_NE(platform::OpenFailureHint(failure).find("COM1"), std::string::npos);
}

TEST_F(Win32SerialTest, AClosedPortDoesNothing) {
  driver_->Close();
  EXPECT_FALSE(driver_->IsOpen());
  uint8_t byte = 7;
  EXPECT_EQ(driver_->Write(&byte, 1, kWriteLimitMs), 0);
  EXPECT_EQ(driver_->Read(&byte, 1), 0);
  EXPECT_EQ(driver_->BytesWaiting(), 0);
  EXPECT_FALSE(driver_->PurgeRx());
  EXPECT_FALSE(driver_->PurgeTx());
  driver_->WaitForInput(1);
}

TEST_F(Win32SerialTest, UnsupportedSettingsAreRefusedBeforeThePortIsTouched) {
  const auto other = platform::MakeSystemSerialDriver();
  EXPECT_FALSE(other->Open(kMissingPort, {115200, 5, 1}));
  EXPECT_EQ(other->LastOpenFailure().errorNumber, ERROR_INVALID_PARAMETER);
}

}  // namespace
