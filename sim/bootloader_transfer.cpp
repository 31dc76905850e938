/*
 * Receives a transfer's block one host byte at a time. Take gathers bytes in buffer_ until a unit
 * is complete, either a 9-byte head or a package of its length plus a 4-byte CRC. A Finish step
 * then checks it, stores it through StorePackage and answers 'O', 'C' or 'E'. Packages are 1024
 * bytes except a shorter last one, and nextNumber_ advances only through AcceptPackage, so a
 * rejected or repeated package leaves the count unchanged. While the counts in Faults last, they
 * make selected heads, packages or confirmations fail.
 */
#include "sim/bootloader_transfer.h"

#include <algorithm>

namespace sim {
namespace {

constexpr uint8_t kHeadFlag = 'H';
constexpr size_t kHeadSize = 9;
constexpr size_t kCrcSize = 4;

}  // namespace

void TransferReceiver::Start(Form form, int32_t length, uint32_t blockStart) {
  buffer_.clear();
  nextNumber_ = 0;
  chunkBlock_ = form != Form::Raw;
  blockStart_ = blockStart;
  // A zero or negative length starts nothing: the receiver stays Idle and Take hands every byte
  // back.
  length_ = length > 0 ? static_cast<uint32_t>(length) : 0;
  // Rounds up: a length of 2500 gives 3 packages, and the last one holds 2500 - 2048 = 452 bytes.
  packages_ = (length_ + wire::kPackageSize - 1) / wire::kPackageSize;
  if (length_ == 0) {
    phase_ = Phase::Idle;
  } else {
    phase_ = form == Form::Headed ? Phase::Head : Phase::PlainData;
  }
}

uint32_t TransferReceiver::PackageLength(uint32_t number) const {
  return std::min(wire::kPackageSize, length_ - number * wire::kPackageSize);
}

bool TransferReceiver::Take(uint8_t byte, Memory& memory, Faults& remaining, wire::Bytes& answer) {
  switch (phase_) {
    case Phase::Idle:
      return false;
    case Phase::Done:
      // After the last headed package only an 'H' counts as a repeated head. Any other byte ends
      // the transfer and is returned so that it can begin a command line.
      if (byte != kHeadFlag) {
        phase_ = Phase::Idle;
        return false;
      }
      phase_ = Phase::Head;
      break;
    case Phase::PlainData:
    case Phase::Head:
    case Phase::HeadedData:
      break;
  }
  buffer_.push_back(byte);
  if (phase_ == Phase::PlainData && buffer_.size() == PackageLength(nextNumber_) + kCrcSize) {
    FinishPlainPackage(memory, remaining, answer);
  } else if (phase_ == Phase::Head && buffer_.size() == kHeadSize) {
    FinishHead(remaining, answer);
  } else if (phase_ == Phase::HeadedData && buffer_.size() == PackageLength(number_) + kCrcSize) {
    FinishHeadedPackage(memory, remaining, answer);
  }
  return true;
}

void TransferReceiver::FinishPlainPackage(Memory& memory, Faults& remaining, wire::Bytes& answer) {
  if (!StorePackage(nextNumber_, memory, remaining)) {
    answer.push_back('E');
    return;
  }
  AcceptPackage(nextNumber_, memory);
  answer.push_back('O');
  // The plain form has no heads to repeat, so it goes straight to Idle rather than Done.
  if (nextNumber_ == packages_) {
    phase_ = Phase::Idle;
  }
}

void TransferReceiver::FinishHead(Faults& remaining, wire::Bytes& answer) {
  const std::span<const uint8_t> head(buffer_);
  const uint32_t number = wire::U32At(head, 1);
  const bool wellFormed =
      head[0] == kHeadFlag && wire::U32At(head, 5) == wire::Crc(head.subspan(1, 4));
  // A number below the next one is a package sent again after a lost confirmation.
  const bool expected = number <= nextNumber_ && number < packages_;
  buffer_.clear();
  // Short-circuit: an occurrence of rejectedHeads is spent only on a head that would otherwise be
  // accepted.
  if (!wellFormed || !expected || wire::TakeOne(remaining.rejectedHeads)) {
    answer.push_back('E');
    return;
  }
  number_ = number;
  answer.push_back('C');
  phase_ = Phase::HeadedData;
}

void TransferReceiver::FinishHeadedPackage(Memory& memory, Faults& remaining, wire::Bytes& answer) {
  // Set first so that after an 'E' the host starts again with a head.
  phase_ = Phase::Head;
  if (!StorePackage(number_, memory, remaining)) {
    answer.push_back('E');
    return;
  }
  // A repeated earlier package is stored again at its place but not accepted twice, so nextNumber_
  // and the memory's accounting move only once per package.
  if (number_ == nextNumber_) {
    AcceptPackage(number_, memory);
  }
  answer.push_back('O');
  wire::AppendNumberWithCrc(answer, number_);
  // Flipping the last byte spoils the confirmation's CRC.
  if (wire::TakeOne(remaining.wrongConfirmations)) {
    answer.back() ^= 0xFF;
  }
  if (nextNumber_ == packages_) {
    phase_ = Phase::Done;
  }
}

bool TransferReceiver::StorePackage(uint32_t number, Memory& memory, Faults& remaining) {
  const std::span<const uint8_t> package(buffer_);
  const size_t dataSize = package.size() - kCrcSize;
  const std::span<const uint8_t> data = package.first(dataSize);
  // Each check runs only if the one before passed, so a rejectedPackages occurrence is spent only
  // on a package with a good CRC, and memory sees only such packages. The address is summed in 64
  // bits.
  const bool stored =
      wire::U32At(package, dataSize) == wire::Crc(data) &&
      !wire::TakeOne(remaining.rejectedPackages) &&
      memory.Store(uint64_t{blockStart_} + uint64_t{number} * wire::kPackageSize, data);
  buffer_.clear();
  return stored;
}

void TransferReceiver::AcceptPackage(uint32_t number, Memory& memory) {
  const uint32_t size = PackageLength(number);
  ++nextNumber_;
  // Passes the package's end offset and its size: package 2 of 452 bytes from blockStart 0 gives
  // 2048 + 452 = 2500.
  memory.Accept(blockStart_ + number * wire::kPackageSize + size, size);
  // Only a chunk block (Plain or Headed) is ended here; a Raw transfer is not.
  if (nextNumber_ == packages_ && chunkBlock_) {
    memory.EndChunkBlock(blockStart_, length_);
  }
}

}  // namespace sim
