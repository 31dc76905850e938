// The Win32 serial driver on a real port: COM1 must be a line whose far end sends back every
// byte it gets (under Wine, a pseudo-terminal with an echoing master; the Linux suite
// wine_end_to_end_tests sets that up and runs this program).
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <numeric>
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
