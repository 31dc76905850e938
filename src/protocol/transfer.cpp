/*
 * Sends a block of data to the target in packages of at most kPackageSize bytes, after a command
 * line that names the total length. Transfer picks the plain form below kPacketVersion and the
 * headed form from it on, while TransferRaw waits for a go-ahead and then always uses the plain
 * form. SendPackages drives every form through an Attempt function. PlainAttempt sends data and
 * CRC and reads an 'O' or 'E' verdict. HeadedAttempt first sends a numbered head and needs 'C',
 * then sends the verified package and needs the head's number echoed back. A turned-down attempt
 * returns kAttemptFailed and the same package goes again; any other failure ends the transfer.
 */
#include "protocol/transfer.h"

#include <algorithm>
#include <array>
#include <string>

#include "errors/error_record.h"
#include "protocol/crc32.h"
#include "protocol/protocol_version.h"
#include "protocol/wire.h"
#include "serial/serial_port.h"

namespace {

// Each package is sent at most this often in a row before the transfer gives up.
constexpr int32_t kMaxAttempts = 2;
constexpr int32_t kVerdictBudget = 10000;
constexpr int32_t kHeadAnswerBudget = 1000;
constexpr int32_t kConfirmationBudget = 100;
// The answer to a head the target takes; any other byte, or none, fails the attempt.
constexpr uint8_t kHeadAccepted = 'C';
// An attempt that the target turned down; the package goes out again.
constexpr int32_t kAttemptFailed = -1;

// Which command is sending, for its records: the two word one remark differently.
struct Sender {
  int32_t operation;
  const char* crcRemark;
};
constexpr Sender kTransfer{OP_TRANSFER, "Send crc of data package  "};
constexpr Sender kTransferRaw{OP_TRANSFERRAW, "Send CRC of data package"};

// Points into the caller's data; size is at most kPackageSize.
struct Package {
  const uint8_t* data;
  int32_t size;
};

using Attempt = int32_t (*)(Link& link, const Sender& sender, const Package& package,
                            uint32_t number);

// A package number as the headed form sends it: the number and the CRC of its four bytes.
std::array<uint8_t, 8> NumberWithCrc(uint32_t number) {
  // The CRC covers only these four bytes, so the target can check the number on its own.
  const std::array<uint8_t, 4> bytes = U32BE(number);
  const std::array<uint8_t, 4> crc = U32BE(Crc32Update(kCrcStart, bytes.data(), 4));
  return {bytes[0], bytes[1], bytes[2], bytes[3], crc[0], crc[1], crc[2], crc[3]};
}

// For word "transfer" and length 5000 this sends "transfer 5000\r".
int32_t OpenTransfer(Link& link, const Sender& sender, const char* word, int32_t length) {
  return SendCommandLineFor(link, sender.operation,
                            std::string(word) + " " + std::to_string(length) + "\r");
}

int32_t SendPackage(Link& link, const Sender& sender, const Package& package) {
  if (ComWrite(link.Port(), package.data, package.size) != package.size) {
    return Fail(link, sender.operation, STEP_SEND_DATA, RC_SEND_DATA_ERROR,
                "Send one package data");
  }
  // Each package's CRC starts afresh from kCrcStart and follows the data big-endian.
  const std::array<uint8_t, 4> crc = U32BE(Crc32Update(kCrcStart, package.data, package.size));
  if (ComWrite(link.Port(), crc.data(), 4) != 4) {
    return Fail(link, sender.operation, STEP_SEND_DATA, RC_SEND_DATA_ERROR, sender.crcRemark);
  }
  return RC_SUCCESS;
}

// The target's verdict on a package: 'O' or 'E'; anything else ends the transfer.
int32_t ReceiveVerdict(Link& link, const Sender& sender, uint8_t& verdict) {
  // A timeout here is not retried: it ends the whole transfer.
  if (!ReceiveByte(link, verdict, kVerdictBudget)) {
    return Fail(link, sender.operation, STEP_READ_RESULT, RC_READ_TIMEOUT);
  }
  if (verdict != kAnswerOk && verdict != kAnswerError) {
    return Fail(link, sender.operation, STEP_CHECK_RESULT, RC_TARGET_REPLY_UNRECOGNIZED);
  }
  return RC_SUCCESS;
}

int32_t SendVerifiedPackage(Link& link, const Sender& sender, const Package& package) {
  if (const int32_t sent = SendPackage(link, sender, package); sent != RC_SUCCESS) {
    return sent;
  }
  uint8_t verdict = 0;
  if (const int32_t answered = ReceiveVerdict(link, sender, verdict); answered != RC_SUCCESS) {
    return answered;
  }
  // An 'E' becomes kAttemptFailed so that the package is resent; send and read errors pass through
  // unchanged.
  return verdict == kAnswerOk ? RC_SUCCESS : kAttemptFailed;
}

int32_t PlainAttempt(Link& link, const Sender& sender, const Package& package,
                     uint32_t /*number*/) {
  // The plain form sends no package number.
  return SendVerifiedPackage(link, sender, package);
}

int32_t HeadedAttempt(Link& link, const Sender& sender, const Package& package, uint32_t number) {
  const std::array<uint8_t, 8> numbered = NumberWithCrc(number);
  // The flag byte, then the number and its CRC: 1 + 4 + 4 = 9 bytes.
  std::array<uint8_t, 9> head{kHeadFlag};
  std::copy(numbered.begin(), numbered.end(), head.begin() + 1);
  if (ComWrite(link.Port(), head.data(), 9) != 9) {
    return Fail(link, sender.operation, STEP_SEND_DATA, RC_SEND_DATA_ERROR, "Send 9B package head");
  }
  uint8_t answer = 0;
  // A missing or wrong answer to the head makes the head and package go again under the same
  // number.
  if (!ReceiveByte(link, answer, kHeadAnswerBudget) || answer != kHeadAccepted) {
    return kAttemptFailed;
  }
  if (const int32_t verified = SendVerifiedPackage(link, sender, package); verified != RC_SUCCESS) {
    return verified;
  }
  std::array<uint8_t, 8> confirmation{};
  // After an 'O' the target must still send back the number and its CRC exactly as sent; a short
  // or different reply fails the attempt.
  if (!ReceiveBytes(link, confirmation.data(), 8, kConfirmationBudget) ||
      confirmation != numbered) {
    return kAttemptFailed;
  }
  return RC_SUCCESS;
}

// Sends the block package by package; each package is sent again after a failed attempt, and
// the second failed attempt in a row ends the transfer.
int32_t SendPackages(Link& link, const Sender& sender, const uint8_t* data, int32_t length,
                     const ProgressCallback& progress, const CancelCheck& cancel, Attempt attempt) {
  int32_t accepted = 0;
  int32_t failedAttempts = 0;
  uint32_t number = 0;
  // With length 0 the loop never runs, so nothing is sent and no progress is reported.
  while (accepted < length) {
    // Checked before each attempt: with kMaxAttempts 2, the second failure in a row returns
    // RC_RETRIES_EXHAUSTED.
    if (failedAttempts >= kMaxAttempts) {
      return Fail(link, sender.operation, STEP_SEND_DATA, RC_RETRIES_EXHAUSTED);
    }
    if (UserCanceled(link, sender.operation, cancel)) {
      return RC_USER_CANCELED;
    }
    // The last package holds only the rest, e.g. length - 2 * kPackageSize bytes when length lies
    // between two and three packages.
    const Package package{data + accepted, std::min(kPackageSize, length - accepted)};
    const int32_t result = attempt(link, sender, package, number);
    if (result == kAttemptFailed) {
      ++failedAttempts;
      continue;
    }
    if (result != RC_SUCCESS) {
      return result;
    }
    // Only a success moves the offset and the number on and clears the failure count.
    accepted += package.size;
    ++number;
    failedAttempts = 0;
    Report(progress, Percent(accepted, length));
  }
  return RC_SUCCESS;
}

}  // namespace

int32_t Transfer(Link& link, const uint8_t* data, int32_t length, const ProgressCallback& progress,
                 const CancelCheck& cancel) {
  // Versions below kPacketVersion, such as kPlainVersion, use the plain form.
  return link.ProtocolVersion() < kPacketVersion
             ? TransferPlain(link, data, length, progress, cancel)
             : TransferHeaded(link, data, length, progress, cancel);
}

int32_t TransferPlain(Link& link, const uint8_t* data, int32_t length,
                      const ProgressCallback& progress, const CancelCheck& cancel) {
  if (const int32_t opened = OpenTransfer(link, kTransfer, "transfer", length);
      opened != RC_SUCCESS) {
    return opened;
  }
  return SendPackages(link, kTransfer, data, length, progress, cancel, PlainAttempt);
}

int32_t TransferHeaded(Link& link, const uint8_t* data, int32_t length,
                       const ProgressCallback& progress, const CancelCheck& cancel) {
  if (const int32_t opened = OpenTransfer(link, kTransfer, "transfer", length);
      opened != RC_SUCCESS) {
    return opened;
  }
  return SendPackages(link, kTransfer, data, length, progress, cancel, HeadedAttempt);
}

int32_t TransferRaw(Link& link, const uint8_t* data, int32_t length,
                    const ProgressCallback& progress, const CancelCheck& cancel) {
  constexpr int32_t kGoAheadBudget = 1000;
  if (const int32_t opened = OpenTransfer(link, kTransferRaw, "transferraw", length);
      opened != RC_SUCCESS) {
    return opened;
  }
  // The go-ahead must come before the first package; raw transfer then uses the plain attempt at
  // every protocol version.
  if (const int32_t goAhead = ReceiveGoAhead(link, OP_TRANSFERRAW, kGoAheadBudget);
      goAhead != RC_SUCCESS) {
    return goAhead;
  }
  return SendPackages(link, kTransferRaw, data, length, progress, cancel, PlainAttempt);
}
