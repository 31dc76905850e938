#include <algorithm>
#include <array>
#include <cstring>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "errors/error_record.h"
#include "fuzz/entries.h"
#include "fuzz/fuzzed_box.h"
#include "fuzz/invariant.h"
#include "protocol/big_endian.h"
#include "protocol/burn.h"
#include "protocol/crc32.h"
#include "protocol/dump.h"
#include "protocol/probe.h"
#include "protocol/protocol_version.h"
#include "protocol/target_info.h"
#include "protocol/transfer.h"

namespace fuzz {
namespace {

// What the callbacks handed to an operation see. One input runs at a time, so one record serves
// every run; ResetCallbacks starts it afresh.
std::vector<int32_t> progressSeen;
uint32_t cancelCalls = 0;
uint32_t cancelOnCall = 0;  // 0: only the cap below cancels
// However the box answers, no run asks more often than this; past it the user "cancels", so
// that no input can keep an operation going for long.
constexpr uint32_t kCancelCap = 100000;

void RecordProgress(int32_t value) {
  progressSeen.push_back(value);
}
int32_t CancelOnCall() {
  ++cancelCalls;
  return cancelCalls == cancelOnCall || cancelCalls >= kCancelCap ? 1 : 0;
}

void ResetCallbacks(uint32_t cancelCall) {
  progressSeen.clear();
  cancelCalls = 0;
  cancelOnCall = cancelCall;
}

Bytes Text(std::string_view text) {
  return {text.begin(), text.end()};
}

bool StartsWith(const Bytes& bytes, std::string_view prefix) {
  return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

void RequireOutcome(int32_t result, int32_t recordedCode, std::span<const int32_t> allowed) {
  Require(std::ranges::find(allowed, result) != allowed.end(),
          "the result is one that the operation may return");
  Require(recordedCode == result,
          "a failure is recorded under the code returned, and a success records nothing");
}

void RequirePercentages() {
  Require(
      std::ranges::all_of(progressSeen, [](int32_t value) { return value >= 0 && value <= 100; }),
      "progress stays within 0 to 100");
}

void RequireRisingProgress() {
  Require(std::ranges::is_sorted(progressSeen), "progress never goes back");
}

void RequireEndsAtHundred(bool expected) {
  const bool atHundred = !progressSeen.empty() && progressSeen.back() == 100;
  Require(atHundred == expected, "progress ends at 100 exactly when all of it is done");
}

bool EndsWithNul(const char (&text)[16]) {
  return std::memchr(text, '\0', sizeof text) != nullptr;
}

// A 2048-byte block holds at most 15 entries of 128 bytes after its 2 leading bytes.
constexpr uint32_t kMaxChunksInBlock = (2048 - 2) / 128;

void RequireSoundInfo(const TargetInfo& info, uint32_t versionInForce) {
  Require(info.chunkCount <= kMaxChunksInBlock, "no more chunks than the block can hold");
  Require(info.protocolVersion == versionInForce, "the info carries the version in force");
  constexpr std::array<uint32_t, 4> kFlashSizes = {0, 0x80000, 0x100000, 0x200000};
  Require(std::ranges::find(kFlashSizes, info.flashSize) != kFlashSizes.end(),
          "the flash size is one of the known sizes");
  for (uint32_t i = 0; i < std::min(info.chunkCount, kMaxChunks); ++i) {
    const ChunkInfo& chunk = info.chunks[i];
    Require(EndsWithNul(chunk.name) && EndsWithNul(chunk.version) && EndsWithNul(chunk.extra),
            "every text of a chunk ends within its field");
    Require(chunk.selected == 0, "a chunk reads as not selected");
    if (chunk.id == kBootChunkId || chunk.id == kZeroMoveChunkId) {
      Require(chunk.crc == NCRC, "the bootloader and zero-move chunks carry no CRC");
    }
  }
}

constexpr uint8_t kInfoBefore = 0xA5;

// A failure leaves the caller's info as it was, but for the protocol version, which an
// announcement may already have changed.
void RequireInfoUntouched(const TargetInfo& info) {
  TargetInfo before;
  std::memset(&before, kInfoBefore, sizeof before);
  before.protocolVersion = info.protocolVersion;
  Require(std::memcmp(&info, &before, sizeof info) == 0, "a failed read leaves the info as it was");
}

struct TransferForm {
  uint32_t version;
  bool headed;
  int32_t (*run)(Link& link, const uint8_t* data, int32_t length, const ProgressCallback& progress,
                 const CancelCheck& cancel);
  std::string_view command;
  std::span<const int32_t> results;
};

constexpr auto kTransferResults =
    std::to_array<int32_t>({RC_SUCCESS, RC_SEND_DATA_ERROR, RC_SEND_COMMAND_ERROR, RC_USER_CANCELED,
                            RC_READ_TIMEOUT, RC_TARGET_REPLY_UNRECOGNIZED, RC_RETRIES_EXHAUSTED});
constexpr auto kTransferRawResults = std::to_array<int32_t>(
    {RC_SUCCESS, RC_SEND_DATA_ERROR, RC_SEND_COMMAND_ERROR, RC_USER_CANCELED, RC_READ_TIMEOUT,
     RC_TARGET_ERROR, RC_TARGET_REPLY_UNRECOGNIZED, RC_RETRIES_EXHAUSTED});

const std::array<TransferForm, 4> kTransferForms = {{
    {kPlainVersion, false, Transfer, "transfer ", kTransferResults},
    {kPacketVersion, true, Transfer, "transfer ", kTransferResults},
    {kHeadCrcVersion, true, Transfer, "transfer ", kTransferResults},
    {kPacketVersion, false, TransferRaw, "transferraw ", kTransferRawResults},
}};

// Letters that differ from byte to byte and from package to package. No package starts with
// 'H', so the host's writes tell a package from a package head.
Bytes Block(int32_t length) {
  Bytes block(static_cast<size_t>(std::max(length, 0)));
  for (size_t i = 0; i < block.size(); ++i) {
    block[i] = static_cast<uint8_t>('a' + (i * 7 + i / kPackageSize) % 26);
  }
  return block;
}

uint32_t CrcOf(std::span<const uint8_t> bytes) {
  return Crc32Update(kCrcStart, bytes.data(), static_cast<int32_t>(bytes.size()));
}

// Package index of the block; empty past its end.
std::span<const uint8_t> PackageOf(std::span<const uint8_t> block, int64_t index) {
  const auto start = static_cast<size_t>(index) * kPackageSize;
  if (index < 0 || start >= block.size()) {
    return {};
  }
  return block.subspan(start, std::min<size_t>(kPackageSize, block.size() - start));
}

bool IsPackage(const Bytes& write, std::span<const uint8_t> package) {
  return !package.empty() && std::ranges::equal(write, package);
}

// The number a package head carries; -1 when the write is no package head.
int64_t HeadNumber(const Bytes& write) {
  constexpr size_t kHeadSize = 9;
  if (write.size() != kHeadSize || write[0] != 'H') {
    return -1;
  }
  const uint32_t number = ReadU32BE(&write[1]);
  return ReadU32BE(&write[5]) == CrcOf(std::span(write).subspan(1, 4)) ? number : -1;
}

// The host's writes after a transfer's command line are the block's packages in order, each
// the same package again or the next one, each followed by its CRC; in the headed form every
// attempt opens with the head of its package number. Returns the last package sent, -1 for none.
int64_t RequireBlockSentInOrder(const std::vector<Bytes>& writes, std::span<const uint8_t> block,
                                bool headed) {
  int64_t current = -1;
  for (size_t at = 0; at < writes.size();) {
    if (headed) {
      const int64_t number = HeadNumber(writes[at++]);
      Require(number >= 0 && (number == current || number == current + 1),
              "each attempt opens with the head of the same package number or the next");
      current = number;
      if (at == writes.size() || HeadNumber(writes[at]) >= 0) {
        continue;  // the box did not take the head
      }
    }
    const Bytes& data = writes[at++];
    const int64_t package =
        headed || IsPackage(data, PackageOf(block, current)) ? current : current + 1;
    Require(IsPackage(data, PackageOf(block, package)),
            "the host sends the block's packages in order");
    current = package;
    const auto crc = U32BE(CrcOf(data));
    Require(at < writes.size() && std::ranges::equal(writes[at], crc),
            "every package is followed by its CRC");
    ++at;
  }
  return current;
}

void RequireWholeBlockSent(const BoxSession& session, const Bytes& block, bool headed,
                           int32_t result) {
  const int64_t last = RequireBlockSentInOrder(session.Writes(), block, headed);
  if (result == RC_SUCCESS) {
    const auto packages = static_cast<int64_t>((block.size() + kPackageSize - 1) / kPackageSize);
    Require(last == packages - 1, "a transfer that succeeds has sent its last package");
  }
}

void RequireTransferProgress(int32_t result, int32_t length) {
  RequirePercentages();
  RequireRisingProgress();
  const bool wholeBlock = result == RC_SUCCESS && length > 0;
  RequireEndsAtHundred(wholeBlock);
  if (result == RC_SUCCESS) {
    const auto packages = static_cast<size_t>(std::max(length, 0) + kPackageSize - 1) /
                          static_cast<size_t>(kPackageSize);
    Require(progressSeen.size() == packages, "progress is reported once per accepted package");
  }
}

constexpr auto kPlainDumpResults =
    std::to_array<int32_t>({RC_SUCCESS, RC_SEND_DATA_ERROR, RC_SEND_COMMAND_ERROR, RC_USER_CANCELED,
                            RC_READ_TIMEOUT, RC_DUMP_LENGTH_ERROR, RC_READ_DATA_ERROR});
// A bad package is asked for again, never a failure of its own: no CRC error here.
constexpr auto kPacketDumpResults =
    std::to_array<int32_t>({RC_SUCCESS, RC_SEND_DATA_ERROR, RC_SEND_COMMAND_ERROR, RC_USER_CANCELED,
                            RC_READ_TIMEOUT, RC_DUMP_LENGTH_ERROR});

constexpr std::string_view kPlainDumpCommand = "dump\r";
constexpr std::string_view kPacketDumpCommand = "dump 0 0\r";
constexpr size_t kTotalSize = 4;

// One dump from the box into a buffer whose size, like the cancel call, the input chooses.
struct DumpRun {
  Bytes buffer;
  int32_t length = -1;
  int32_t result = RC_SUCCESS;
  int32_t recordedCode = RC_SUCCESS;  // of the failure the link recorded last
  Bytes hostBytes;
  Bytes boxBytes;

  // The part of the buffer that a success delivers; empty when the length does not fit.
  std::span<const uint8_t> Delivered() const {
    return Fits() ? std::span(buffer).first(static_cast<size_t>(length))
                  : std::span<const uint8_t>();
  }
  bool Fits() const { return length >= 0 && static_cast<size_t>(length) <= buffer.size(); }
};

DumpRun DumpFromBox(FuzzInput& in, uint32_t version) {
  DumpRun run;
  run.buffer.resize(in.U16());
  ResetCallbacks(in.Byte());
  BoxSession session(in, version);
  run.result = Dump(session.HostLink(), run.buffer, run.length, RecordProgress, CancelOnCall, 0, 0);
  run.recordedCode = session.HostLink().Errors().LastError().code;
  run.hostBytes = session.HostBytes();
  run.boxBytes = session.BoxBytes();
  return run;
}

// What every dump must keep. True when the run's success can be looked at further.
bool RequireSoundDump(const DumpRun& run) {
  RequirePercentages();
  if (run.result != RC_SUCCESS) {
    return false;
  }
  Require(run.Fits(), "a dump delivers no more than its buffer holds");
  RequireEndsAtHundred(run.length > 0);
  return run.Fits();
}

void RequireDumpedAsSent(const DumpRun& run) {
  const size_t dataStart = kPlainDumpCommand.size() + kTotalSize;
  const std::span<const uint8_t> dumped = run.Delivered();
  const std::span<const uint8_t> sent = run.boxBytes;
  Require(sent.size() >= dataStart + dumped.size() &&
              std::ranges::equal(dumped, sent.subspan(dataStart, dumped.size())),
          "a plain dump keeps the bytes that followed the total, as they came");
}

// The numbers of the packages that the host accepted, from its return packet heads. Its other
// writes after the command line are the single bytes 'H' and 'G'.
std::set<uint32_t> AcceptedPackages(std::span<const uint8_t> writes) {
  constexpr size_t kReturnHeadSize = 9;
  std::set<uint32_t> accepted;
  for (size_t at = 0; at < writes.size();) {
    const uint8_t flag = writes[at];
    if (flag == 'H' || flag == 'G') {
      ++at;
      continue;
    }
    const bool returnHead = (flag == 'O' || flag == 'E') && at + kReturnHeadSize <= writes.size();
    Require(returnHead, "the host sends only 'H', 'G' and return packet heads");
    if (!returnHead) {
      break;
    }
    if (flag == 'O') {
      accepted.insert(ReadU32BE(&writes[at + 1]));
    }
    at += kReturnHeadSize;
  }
  return accepted;
}

// A package fills at most its own 1024 bytes, so a packet dump that succeeds has accepted every
// package number below the total.
void RequireEveryPackageAccepted(const DumpRun& run) {
  const std::set<uint32_t> accepted = AcceptedPackages(
      std::span(run.hostBytes).subspan(std::min(kPacketDumpCommand.size(), run.hostBytes.size())));
  const auto packages =
      static_cast<uint32_t>((int64_t{run.length} + kPackageSize - 1) / kPackageSize);
  bool all = true;
  for (uint32_t number = 0; number < packages; ++number) {
    all = all && accepted.contains(number);
  }
  Require(all, "a packet dump ends only when every package below the total was accepted");
}

}  // namespace

bool RunTargetInfo(Input input) {
  FuzzInput in(input);
  const uint32_t version = in.Byte();
  BoxSession session(in, version);
  Link& link = session.HostLink();
  TargetInfo info;
  std::memset(&info, kInfoBefore, sizeof info);
  const int32_t result = ReadTargetInfo(link, info);
  constexpr auto kResults = std::to_array<int32_t>(
      {RC_SUCCESS, RC_SEND_COMMAND_ERROR, RC_READ_TIMEOUT, RC_READ_DATA_ERROR});
  RequireOutcome(result, link.Errors().LastError().code, kResults);
  Require(session.HostBytes() == Text("version -r\r"),
          "the host sends the command line and nothing else");
  if (result == RC_SUCCESS) {
    RequireSoundInfo(info, link.ProtocolVersion());
  } else {
    RequireInfoUntouched(info);
  }
  return result == RC_SUCCESS;
}

bool RunTransfer(Input input) {
  FuzzInput in(input);
  const TransferForm& form = kTransferForms[in.Byte() % kTransferForms.size()];
  const auto length = static_cast<int16_t>(in.U16());
  ResetCallbacks(in.Byte());
  BoxSession session(in, form.version);
  Link& link = session.HostLink();
  const Bytes block = Block(length);
  const int32_t result = form.run(link, block.data(), length, RecordProgress, CancelOnCall);
  RequireOutcome(result, link.Errors().LastError().code, form.results);
  Require(
      StartsWith(session.HostBytes(), std::string(form.command) + std::to_string(length) + "\r"),
      "the command line carries the block length");
  RequireTransferProgress(result, length);
  RequireWholeBlockSent(session, block, form.headed, result);
  return result == RC_SUCCESS;
}

bool RunBurn(Input input) {
  FuzzInput in(input);
  const auto total = static_cast<int32_t>(in.U32());
  ResetCallbacks(0);
  BoxSession session(in, kPacketVersion);
  Link& link = session.HostLink();
  const int32_t result = Burn(link, total, RecordProgress);
  constexpr auto kResults = std::to_array<int32_t>(
      {RC_SUCCESS, RC_SEND_COMMAND_ERROR, RC_READ_TIMEOUT, RC_TARGET_ERROR, RC_BURN_ERROR});
  RequireOutcome(result, link.Errors().LastError().code, kResults);
  Require(session.HostBytes() == Text("burn\r"), "a burn only listens after its command line");
  RequirePercentages();
  if (result == RC_SUCCESS) {
    RequireEndsAtHundred(true);
  }
  return result == RC_SUCCESS;
}

bool RunDumpPlain(Input input) {
  FuzzInput in(input);
  const DumpRun run = DumpFromBox(in, kPlainVersion);
  RequireOutcome(run.result, run.recordedCode, kPlainDumpResults);
  Require(StartsWith(run.hostBytes, kPlainDumpCommand) &&
              run.hostBytes.size() <= kPlainDumpCommand.size() + 1,
          "the plain dump sends its command line and at most its 'O'");
  RequireRisingProgress();
  if (RequireSoundDump(run)) {
    RequireDumpedAsSent(run);
  }
  return run.result == RC_SUCCESS;
}

bool RunDumpPackets(Input input) {
  FuzzInput in(input);
  const DumpRun run = DumpFromBox(in, in.Byte() % 2 == 0 ? kPacketVersion : kHeadCrcVersion);
  RequireOutcome(run.result, run.recordedCode, kPacketDumpResults);
  Require(StartsWith(run.hostBytes, kPacketDumpCommand), "the packet dump's command line");
  if (RequireSoundDump(run)) {
    RequireEveryPackageAccepted(run);
  }
  return run.result == RC_SUCCESS;
}

}  // namespace fuzz
