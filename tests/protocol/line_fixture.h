#pragma once

// What the protocol tests share: a link over a virtual line with a target, recorders for the
// callbacks that operations take, and builders for wire bytes.

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "errors/error_record.h"
#include "platform/port_choice.h"
#include "platform/virtual_line.h"
#include "protocol/crc32.h"
#include "protocol/link.h"
#include "protocol/target_info.h"
#include "serial/serial_port.h"
#include "support/scripted_target.h"
#include "support/temp_dir.h"

namespace protocol_test {

using Bytes = std::vector<uint8_t>;
using test_support::BigEndian;

// What the callbacks that tests hand to operations see. One test runs at a time, so one record
// serves them all; LineTest starts it afresh.
inline std::vector<int32_t> progressSeen;
inline int32_t cancelCalls = 0;
inline int32_t cancelOnCall = 0;  // 0: never

inline void RecordProgress(int32_t value) {
  progressSeen.push_back(value);
}
// Answers 1 on the chosen call and 2 on every other: only exactly 1 may stop an operation.
inline int32_t CancelOnCall() {
  ++cancelCalls;
  return cancelCalls == cancelOnCall ? 1 : 2;
}

// Lets test output name a row of a table instead of dumping its bytes. A test file brings it in
// with `using protocol_test::PrintTo;` where its rows are declared.
template <typename Case>
requires requires(const Case& row) {
  std::string_view(row.name);
}
void PrintTo(const Case& row, std::ostream* os) {
  *os << row.name;
}

// The failure an operation should have recorded; code 0 means nothing recorded.
struct Outcome {
  int32_t code;
  int32_t operation = 0;
  int32_t step = 0;
  const char* remark = "";
};

// CRC-32/MPEG-2 computed bit by bit, independent of the table the code under test uses.
inline uint32_t Crc(std::span<const uint8_t> bytes) {
  return Crc32Bitwise(kCrcStart, bytes.data(), static_cast<uint32_t>(bytes.size()));
}

inline Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes joined;
  for (const Bytes& part : parts) {
    joined.insert(joined.end(), part.begin(), part.end());
  }
  return joined;
}

// The replies of a target or the writes of the host, one entry per write.
using Exchange = std::vector<Bytes>;

inline Exchange Cat(std::initializer_list<Exchange> parts) {
  Exchange joined;
  for (const Exchange& part : parts) {
    joined.insert(joined.end(), part.begin(), part.end());
  }
  return joined;
}

// The bytes of an exchange as they follow each other on the line.
inline Bytes Flatten(const Exchange& exchange) {
  Bytes bytes;
  for (const Bytes& part : exchange) {
    bytes.insert(bytes.end(), part.begin(), part.end());
  }
  return bytes;
}

inline Bytes Text(std::string_view text) {
  return test_support::Bytes(text);
}

// Bytes followed by their CRC, most significant byte first.
inline Bytes WithCrc(const Bytes& bytes) {
  return Join({bytes, BigEndian(Crc(bytes))});
}

// Data that differs from package to package and from byte to byte.
inline Bytes Pattern(size_t size, uint8_t seed = 1) {
  Bytes bytes(size);
  for (size_t i = 0; i < size; ++i) {
    bytes[i] = static_cast<uint8_t>(i * 7 + i / 1024 + seed);
  }
  return bytes;
}

class LineTest : public testing::Test {
 protected:
  void SetUp() override {
    progressSeen.clear();
    cancelCalls = 0;
    cancelOnCall = 0;
  }
  void Connect(platform::TargetModel& target) {
    line_.SetTarget(&target);
    ASSERT_TRUE(ComOpen(link_.Port(), {"COM1", "/dev/ttyS0", {115200, 2, 1}}));
  }

  void ExpectOutcome(int32_t result, const Outcome& expected) {
    const ErrorRecord& recorded = link_.Errors().LastError();
    EXPECT_EQ(result, expected.code);
    EXPECT_EQ(recorded.code, expected.code);
    EXPECT_EQ(recorded.operation, expected.operation);
    EXPECT_EQ(recorded.step, expected.step);
    EXPECT_STREQ(recorded.remark1, expected.remark);
  }

  test_support::TempWorkDir workDir_;
  platform::VirtualLine line_;
  Link link_{line_, line_};
};

}  // namespace protocol_test
