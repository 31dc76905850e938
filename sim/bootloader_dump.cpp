/*
 * Plays the box's side of both dump forms as a byte-driven state machine: StartPlain or
 * StartPackets writes the total into the answer and sets the phase, then each host byte goes to
 * Take, which appends data, heads and bodies to the answer and advances the phase. In packet form
 * current_ counts accepted packages, statedNumber_ and statedLength_ keep what the last head said
 * so the body and the return-head check agree with it, and buffer_ gathers the host's return head.
 * Head faults are cleared with std::exchange as they are used, so each one bends a single head.
 */
#include "sim/bootloader_dump.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace sim {
namespace {

constexpr uint32_t kHostBufferSize = 0x200000;
// More than the host's 2 MiB buffer holds.
constexpr uint32_t kOversizedTotal = kHostBufferSize + wire::kPackageSize;
// Twice a package's size, stated as a head's length under the oversizedDumpPackage fault.
constexpr uint32_t kOversizedPackage = 2 * wire::kPackageSize;
// A package number that places its data at the end of the host's 2 MiB buffer.
constexpr uint32_t kNumberPastEnd = kHostBufferSize / wire::kPackageSize;
// From this version on the head carries CRCs and the body waits for the host's 'G'.
constexpr uint32_t kHeadCrcVersion = 33;
// One status byte, the four-byte package number, and a four-byte CRC over those five bytes.
constexpr size_t kReturnHeadSize = 9;
// Sent in place of a package body that is all 0xFF.
constexpr std::string_view kBlankMarker = "BLANKPCK";

// CRC over a number's four bytes taken least significant first, as the v33 heads carry it.
uint32_t LsbFirstCrc(uint32_t value) {
  const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                            static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
  return wire::Crc(bytes);
}

}  // namespace

void DumpSender::StartPlain(const Memory& memory, const Faults& faults, wire::Bytes& answer) {
  // The plain form reports the whole flash size, or the fault's oversized total.
  total_ = faults.oversizedDumpTotal ? kOversizedTotal : memory.Size();
  wire::AppendU32(answer, total_);
  phase_ = Phase::AwaitPlainGo;
}

void DumpSender::StartPackets(const Memory& memory, uint32_t address, uint32_t count,
                              uint32_t version, const Faults& faults, wire::Bytes& answer) {
  start_ = address;
  // Bytes from address to the flash end; 0 when address is at or past the end, which avoids
  // unsigned wrap.
  const uint32_t rest = address < memory.Size() ? memory.Size() - address : 0;
  // A count of 0 means the rest of the flash and a larger count is cut to it: size 0x1000, address
  // 0xF00, count 0x400 gives a total of 0x100.
  total_ = count == 0 ? rest : std::min(count, rest);
  if (faults.oversizedDumpTotal) {
    total_ = kOversizedTotal;
  }
  // Rounded up, so a total one byte over a package's size needs two packages.
  packages_ = (total_ + wire::kPackageSize - 1) / wire::kPackageSize;
  current_ = 0;
  resentOnce_ = false;
  headCrcs_ = version >= kHeadCrcVersion;
  buffer_.clear();
  wire::AppendU32(answer, total_);
  // An empty dump ends with its total; no 'H' is awaited.
  phase_ = total_ == 0 ? Phase::Idle : Phase::AwaitRequest;
}

bool DumpSender::Take(uint8_t byte, const Memory& memory, Faults& remaining, wire::Bytes& answer) {
  switch (phase_) {
    case Phase::Idle:
      return false;
    case Phase::AwaitPlainGo:
      // The plain form takes exactly one byte; anything but 'O' ends the dump and is handed back
      // as the start of a command line.
      phase_ = Phase::Idle;
      if (byte != 'O') {
        return false;
      }
      SendPlainData(memory, !remaining.missingPlainDumpCrc, answer);
      return true;
    case Phase::AwaitRequest:
      if (byte != 'H') {
        phase_ = Phase::Idle;
        return false;
      }
      SendHead(remaining, answer);
      // Before version 33 the body follows its head at once, with no 'G' awaited.
      if (headCrcs_) {
        phase_ = Phase::AwaitHeadAccepted;
      } else {
        SendBody(memory, remaining, answer);
        phase_ = Phase::AwaitReturnHead;
      }
      return true;
    case Phase::AwaitHeadAccepted:
      // The host answers a head it does not trust with 'H', then asks again with another 'H'.
      if (byte == 'H') {
        phase_ = Phase::AwaitRequest;
      } else if (byte == 'G') {
        SendBody(memory, remaining, answer);
        phase_ = Phase::AwaitReturnHead;
      } else {
        phase_ = Phase::Idle;
        return false;
      }
      return true;
    case Phase::AwaitReturnHead:
      // Every byte here belongs to the return head, even an 'H' or a command letter, until nine
      // have come.
      buffer_.push_back(byte);
      if (buffer_.size() == kReturnHeadSize) {
        FinishReturnHead(remaining);
      }
      return true;
  }
  return false;
}

void DumpSender::SendPlainData(const Memory& memory, bool withCrc, wire::Bytes& answer) const {
  const size_t first = answer.size();
  for (uint32_t i = 0; i < total_; ++i) {
    answer.push_back(memory.FlashByte(i));
  }
  if (withCrc) {
    // The CRC covers only the data bytes just appended, not whatever the answer held before.
    wire::AppendU32(answer, wire::Crc(std::span(answer).subspan(first)));
  }
}

void DumpSender::SendHead(Faults& remaining, wire::Bytes& answer) {
  statedNumber_ = current_;
  // The last package gets whatever remains of the total, so it may be shorter than the others.
  statedLength_ = std::min(wire::kPackageSize, total_ - current_ * wire::kPackageSize);
  // At most one fault bends a head and oversizedDumpPackage wins when both are set; exchange
  // clears the flag so later heads are true.
  if (std::exchange(remaining.oversizedDumpPackage, false)) {
    statedLength_ = kOversizedPackage;
  } else if (std::exchange(remaining.dumpPackagePastEnd, false)) {
    statedNumber_ = kNumberPastEnd;
  }
  wire::AppendU32(answer, statedNumber_);
  wire::AppendU32(answer, statedLength_);
  if (headCrcs_) {
    // Flipping the low bit spoils the number's CRC while the number itself stays right.
    const uint32_t spoil = wire::TakeOne(remaining.badDumpHeadCrcs) ? 1 : 0;
    wire::AppendU32(answer, LsbFirstCrc(statedNumber_) ^ spoil);
    wire::AppendU32(answer, LsbFirstCrc(statedLength_));
  }
}

void DumpSender::SendBody(const Memory& memory, Faults& remaining, wire::Bytes& answer) const {
  // Computed in 64 bits so the offset cannot wrap; it follows current_, not the stated number, so
  // a head that names a package past the end still carries the real package's data.
  const uint64_t from = uint64_t{start_} + uint64_t{current_} * wire::kPackageSize;
  wire::Bytes data(statedLength_);
  for (uint32_t i = 0; i < statedLength_; ++i) {
    // An oversized stated length reads into the next package, and FlashByte yields 0xFF past the
    // flash.
    data[i] = memory.FlashByte(from + i);
  }
  // An all-0xFF body is swapped for the marker, and the CRC below is then taken over the marker
  // bytes.
  if (std::all_of(data.begin(), data.end(), [](uint8_t value) { return value == 0xFF; })) {
    data.assign(kBlankMarker.begin(), kBlankMarker.end());
  }
  const uint32_t spoil = wire::TakeOne(remaining.corruptDumpPackages) ? 1 : 0;
  answer.insert(answer.end(), data.begin(), data.end());
  wire::AppendU32(answer, wire::Crc(data) ^ spoil);
}

void DumpSender::FinishReturnHead(Faults& remaining) {
  const std::span<const uint8_t> head(buffer_);
  // The host's CRC covers the status byte and the number.
  const bool intact = wire::U32At(head, 5) == wire::Crc(head.first(5));
  // Accepted only when intact, with status 'O' and the number the head stated, so under
  // dumpPackagePastEnd the host must echo the false number.
  const bool accepted = intact && head[0] == 'O' && wire::U32At(head, 1) == statedNumber_;
  buffer_.clear();
  phase_ = Phase::AwaitRequest;
  if (!accepted) {
    return;  // the same package goes out again at the next 'H'
  }
  // With resentDumpPackage set, the first accepted package of this dump is not counted and goes
  // out again; resentOnce_ is reset only by StartPackets.
  if (remaining.resentDumpPackage && !resentOnce_) {
    resentOnce_ = true;
    return;
  }
  // After the last package the sender goes idle and Take hands further bytes back.
  if (++current_ == packages_) {
    phase_ = Phase::Idle;
  }
}

}  // namespace sim
