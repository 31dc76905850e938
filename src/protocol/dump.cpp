#include "protocol/dump.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "errors/error_record.h"
#include "protocol/crc32.h"
#include "protocol/protocol_version.h"
#include "protocol/transfer.h"
#include "protocol/wire.h"
#include "serial/serial_port.h"

namespace {

constexpr int32_t kTotalBudget = 1000;
constexpr int32_t kPlainByteBudget = 100;
constexpr int32_t kPlainCrcBudget = 1000;
// The plain form reports progress at most once per this many bytes.
constexpr int32_t kPlainReportStep = 1024;

constexpr int32_t kHeadFieldBudget = 1000;
constexpr int32_t kBodyStartBudget = 1000;
constexpr int32_t kBodyRestBudget = 5000;
constexpr int32_t kBodyCrcBudget = 1000;
constexpr uint8_t kHeadGood = 'G';
// A body's first read: enough to tell a blank package (marker and its CRC) from data.
constexpr int32_t kBodyStart = 12;
constexpr std::array<uint8_t, 8> kBlankMarker = {'B', 'L', 'A', 'N', 'K', 'P', 'C', 'K'};
// Not a result code: the package is answered 'E' and requested again.
constexpr int32_t kPackageRejected = -1;
// Not a result code: the head was answered 'H' and a fresh one is read.
constexpr int32_t kHeadRejected = -2;

int32_t OpenDump(Link& link, const std::string& line, std::span<uint8_t> buffer, int32_t& length) {
  if (const int32_t sent = SendCommandLineFor(link, OP_DUMP, line); sent != RC_SUCCESS) {
    return sent;
  }
  uint32_t total = 0;
  if (!ReceiveU32BE(link, total, kTotalBudget)) {
    return Fail(link, OP_DUMP, STEP_READ_DATA, RC_READ_TIMEOUT, "Read dump buffer length");
  }
  length = static_cast<int32_t>(total);
  // Refused before any data is taken: the buffer could not hold it.
  if (length < 0 || static_cast<size_t>(length) > buffer.size()) {
    return Fail(link, OP_DUMP, STEP_CHECK_RESULT, RC_DUMP_LENGTH_ERROR, "Read dump buffer length");
  }
  return RC_SUCCESS;
}

// The CRC a version 33 head gives a field: over its four bytes, least significant first.
uint32_t HeadFieldCrc(uint32_t value) {
  const std::array<uint8_t, 4> bytes = {
      static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
      static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
  return Crc32Update(kCrcStart, bytes.data(), 4);
}

struct PackageHead {
  uint32_t number = 0;
  uint32_t length = 0;
};

// The packet form: requests packages with 'H' until the total has arrived. Each package number
// counts once toward the total, with the length it was last accepted with, so a package that
// the target sends twice cannot end the dump before every part has arrived. Only the bytes a
// package brings below the total count toward its end: the caller keeps the first total bytes,
// so a package placed beyond them must not stand in for one that is still missing.
class PacketDump {
 public:
  PacketDump(Link& link, std::span<uint8_t> buffer, int32_t total, const ProgressCallback& progress,
             const CancelCheck& cancel)
      : link_(link),
        buffer_(buffer),
        total_(total),
        progress_(progress),
        cancel_(cancel),
        acceptedLengths_(buffer.size() / kPackageSize + 1, 0) {}

  int32_t Run() {
    while (received_ < total_) {
      PackageHead head;
      const int32_t headResult = ReceiveHead(head);
      if (headResult == kHeadRejected) {
        continue;
      }
      if (headResult != RC_SUCCESS) {
        return headResult;
      }
      const int32_t bodyResult = ReceiveBody(head);
      if (bodyResult != RC_SUCCESS && bodyResult != kPackageRejected) {
        return bodyResult;
      }
      if (bodyResult == RC_SUCCESS) {
        Accept(head);
      }
      if (!SendReturnHead(bodyResult == RC_SUCCESS ? kAnswerOk : kAnswerError, head.number)) {
        return Fail(link_, OP_DUMP, STEP_SEND_DATA, RC_SEND_DATA_ERROR, "Send return packet head ");
      }
    }
    return RC_SUCCESS;
  }

 private:
  bool Canceled() const { return UserCanceled(link_, OP_DUMP, cancel_); }

  int32_t ReceiveHead(PackageHead& head) {
    if (Canceled()) {
      return RC_USER_CANCELED;
    }
    if (ComWriteByte(link_.Port(), kHeadFlag) != 1) {
      return Fail(link_, OP_DUMP, STEP_SEND_DATA, RC_SEND_DATA_ERROR, "Send packet head flag 'H' ");
    }
    if (Canceled()) {
      return RC_USER_CANCELED;
    }
    if (!ReceiveU32BE(link_, head.number, kHeadFieldBudget)) {
      return Fail(link_, OP_DUMP, STEP_READ_DATA, RC_READ_TIMEOUT, "Read package number");
    }
    if (Canceled()) {
      return RC_USER_CANCELED;
    }
    if (!ReceiveU32BE(link_, head.length, kHeadFieldBudget)) {
      return Fail(link_, OP_DUMP, STEP_READ_DATA, RC_READ_TIMEOUT, "Read package length");
    }
    const bool checked = link_.ProtocolVersion() >= kHeadCrcVersion;
    if (checked) {
      if (const int32_t crcs = CheckHeadCrcs(head); crcs != RC_SUCCESS) {
        return crcs;
      }
    }
    if (const int32_t place = CheckPlace(head); place != RC_SUCCESS) {
      return place;
    }
    if (checked && ComWriteByte(link_.Port(), kHeadGood) != 1) {
      return Fail(link_, OP_DUMP, STEP_SEND_DATA, RC_SEND_DATA_ERROR, "Send flag 'G' ");
    }
    return RC_SUCCESS;
  }

  int32_t CheckHeadCrcs(const PackageHead& head) const {
    uint32_t numberCrc = 0;
    if (!ReceiveU32BE(link_, numberCrc, kHeadFieldBudget)) {
      return Fail(link_, OP_DUMP, STEP_READ_DATA, RC_READ_TIMEOUT, "Read packet number CRC");
    }
    if (Canceled()) {
      return RC_USER_CANCELED;
    }
    uint32_t lengthCrc = 0;
    if (!ReceiveU32BE(link_, lengthCrc, kHeadFieldBudget)) {
      return Fail(link_, OP_DUMP, STEP_READ_DATA, RC_READ_TIMEOUT, "Read packet length CRC");
    }
    if (Canceled()) {
      return RC_USER_CANCELED;
    }
    if (numberCrc == HeadFieldCrc(head.number) && lengthCrc == HeadFieldCrc(head.length)) {
      return RC_SUCCESS;
    }
    // This 'H' rejects the head; the next cycle's 'H' asks for a fresh one.
    if (ComWriteByte(link_.Port(), kHeadFlag) != 1) {
      return Fail(link_, OP_DUMP, STEP_SEND_DATA, RC_SEND_DATA_ERROR, "Send packet head flag 'H' ");
    }
    return kHeadRejected;
  }

  // A package must fit the package buffer and its place in the caller's buffer.
  int32_t CheckPlace(const PackageHead& head) const {
    if (head.length > static_cast<uint32_t>(kPackageSize)) {
      return Fail(link_, OP_DUMP, STEP_CHECK_RESULT, RC_DUMP_LENGTH_ERROR, "Package length error");
    }
    if (uint64_t{head.number} * kPackageSize + head.length > buffer_.size()) {
      return Fail(link_, OP_DUMP, STEP_CHECK_RESULT, RC_DUMP_LENGTH_ERROR,
                  "Package beyond dump buffer");
    }
    return RC_SUCCESS;
  }

  int32_t ReceiveBody(const PackageHead& head) {
    if (Canceled()) {
      return RC_USER_CANCELED;
    }
    if (!ReceiveBytes(link_, package_.data(), kBodyStart, kBodyStartBudget)) {
      return kPackageRejected;
    }
    if (std::equal(kBlankMarker.begin(), kBlankMarker.end(), package_.begin())) {
      return ReceiveBlankBody(head);
    }
    const auto length = static_cast<int32_t>(head.length);
    if (length < kBodyStart) {
      return Fail(link_, OP_DUMP, STEP_CHECK_RESULT, RC_DUMP_LENGTH_ERROR, "Package length error");
    }
    if (!ReceiveBytes(link_, package_.data() + kBodyStart, length - kBodyStart, kBodyRestBudget)) {
      return kPackageRejected;
    }
    if (Canceled()) {
      return RC_USER_CANCELED;
    }
    uint32_t crc = 0;
    if (!ReceiveU32BE(link_, crc, kBodyCrcBudget) ||
        crc != Crc32Update(kCrcStart, package_.data(), length)) {
      return kPackageRejected;
    }
    return RC_SUCCESS;
  }

  // Blank flash travels as the marker and the marker's CRC; it stands for 0xFF bytes.
  int32_t ReceiveBlankBody(const PackageHead& head) {
    const uint32_t markerCrc = Crc32Update(kCrcStart, kBlankMarker.data(), kBlankMarker.size());
    if (ReadU32BE(package_.data() + kBlankMarker.size()) != markerCrc) {
      return kPackageRejected;
    }
    std::fill_n(package_.begin(), head.length, uint8_t{0xFF});
    return RC_SUCCESS;
  }

  void Accept(const PackageHead& head) {
    std::copy_n(package_.begin(), head.length,
                buffer_.begin() + static_cast<ptrdiff_t>(head.number) * kPackageSize);
    uint32_t& counted = acceptedLengths_[head.number];
    received_ += BelowTotal(head.number, head.length) - BelowTotal(head.number, counted);
    counted = head.length;
    Report(progress_, Percent(received_, total_));
  }

  // How many of a package's bytes lie below the total.
  int64_t BelowTotal(uint32_t number, uint32_t length) const {
    const int64_t start = int64_t{number} * kPackageSize;
    return std::clamp<int64_t>(int64_t{total_} - start, 0, length);
  }

  bool SendReturnHead(uint8_t status, uint32_t number) const {
    std::array<uint8_t, 9> head{status};
    const std::array<uint8_t, 4> numberBytes = U32BE(number);
    std::copy(numberBytes.begin(), numberBytes.end(), head.begin() + 1);
    const std::array<uint8_t, 4> crc = U32BE(Crc32Update(kCrcStart, head.data(), 5));
    std::copy(crc.begin(), crc.end(), head.begin() + 5);
    return ComWrite(link_.Port(), head.data(), 9) == 9;
  }

  Link& link_;
  std::span<uint8_t> buffer_;
  int32_t total_;
  ProgressCallback progress_;
  CancelCheck cancel_;
  std::vector<uint32_t> acceptedLengths_;
  int64_t received_ = 0;
  std::array<uint8_t, kPackageSize> package_{};
};

}  // namespace

int32_t Dump(Link& link, std::span<uint8_t> buffer, int32_t& length,
             const ProgressCallback& progress, const CancelCheck& cancel, uint32_t address,
             uint32_t count) {
  if (link.ProtocolVersion() < kPacketVersion) {
    return DumpPlain(link, buffer, length, progress, cancel);
  }
  return DumpPackets(link, buffer, length, progress, cancel, address, count);
}

int32_t DumpPlain(Link& link, std::span<uint8_t> buffer, int32_t& length,
                  const ProgressCallback& progress, const CancelCheck& cancel) {
  if (const int32_t opened = OpenDump(link, "dump\r", buffer, length); opened != RC_SUCCESS) {
    return opened;
  }
  if (ComWriteByte(link.Port(), kAnswerOk) != 1) {
    return Fail(link, OP_DUMP, STEP_SEND_DATA, RC_SEND_DATA_ERROR, "Send answer error");
  }
  const int32_t total = length;
  for (int32_t index = 0; index < total; ++index) {
    if (UserCanceled(link, OP_DUMP, cancel)) {
      return RC_USER_CANCELED;
    }
    if (!ReceiveByte(link, buffer[static_cast<size_t>(index)], kPlainByteBudget)) {
      return Fail(link, OP_DUMP, STEP_READ_DATA, RC_READ_TIMEOUT, "Read dump data error");
    }
    if (index % kPlainReportStep == 0 || index == total - 1) {
      Report(progress, Percent(index + 1, total));
    }
  }
  uint32_t crc = 0;
  if (!ReceiveU32BE(link, crc, kPlainCrcBudget)) {
    return RC_SUCCESS;  // some targets send no CRC: the data stands unchecked
  }
  if (crc != Crc32Update(kCrcStart, buffer.data(), total)) {
    return Fail(link, OP_DUMP, STEP_CHECK_CRC, RC_READ_DATA_ERROR);
  }
  return RC_SUCCESS;
}

int32_t DumpPackets(Link& link, std::span<uint8_t> buffer, int32_t& length,
                    const ProgressCallback& progress, const CancelCheck& cancel, uint32_t address,
                    uint32_t count) {
  const std::string line = "dump " + std::to_string(address) + " " + std::to_string(count) + "\r";
  if (const int32_t opened = OpenDump(link, line, buffer, length); opened != RC_SUCCESS) {
    return opened;
  }
  return PacketDump(link, buffer, length, progress, cancel).Run();
}
