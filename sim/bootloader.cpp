#include "sim/bootloader.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <limits>
#include <optional>

#include "protocol/crc32.h"
#include "sim/bootloader_command.h"
#include "sim/bootloader_dump.h"
#include "sim/bootloader_memory.h"
#include "sim/bootloader_transfer.h"
#include "sim/bootloader_wire.h"

namespace sim {
namespace {

// Entries that fit the host's 2048-byte receive buffer: 2 + 15 * 128 bytes.
constexpr size_t kMaxInfoEntries = 15;
constexpr size_t kOversizedInfoBlock = 2 + 16 * 128;
constexpr size_t kEntriesAt = 2;
constexpr size_t kEntrySize = 128;
constexpr size_t kCrcAtInEntry = 12;
constexpr uint32_t kNoCrc = 0x4E435243;  // "NCRC"

// A byte as it arrives at a serial port set to another rate or parity than the sender's: the
// top bit set and the others flipped, so never the byte sent, never a carriage return.
uint8_t Spoilt(uint8_t byte) {
  return static_cast<uint8_t>(0x80 | (~byte & 0x7F));
}

// Every chunk CRC of the flash information made wrong, as a box whose table has gone stale
// reports them; a chunk without a CRC keeps its marker.
void SpoilReportedCrcs(wire::Bytes& block) {
  for (size_t at = kEntriesAt + kCrcAtInEntry; at + 4 <= block.size(); at += kEntrySize) {
    const uint32_t crc = uint32_t{block[at]} << 24 | uint32_t{block[at + 1]} << 16 |
                         uint32_t{block[at + 2]} << 8 | block[at + 3];
    if (crc != kNoCrc) {
      block[at + 3] ^= 1;
    }
  }
}

constexpr uint16_t kAnnouncementBase = 0xB700;
constexpr uint32_t kHeadedTransferVersion = 32;
// A command line is short; the box keeps no more of a longer line than this and ignores it.
constexpr size_t kMaxLine = 64;
constexpr uint32_t kMaxPattern = 1024;
constexpr int kMaxBurnCount = 9999;

constexpr uint32_t k512KiB = 0x80000;
constexpr uint32_t k1MiB = 0x100000;
constexpr uint32_t k2MiB = 0x200000;
// Flash size by flash type 0 to 16 (0: none). The box keeps a table of its own, written apart
// from the host's decoding, so that the tests check one against the other.
constexpr std::array<uint32_t, 17> kFlashSizes = {0,     k512KiB, k512KiB, k1MiB, k1MiB,   k2MiB,
                                                  k2MiB, k512KiB, k1MiB,   k1MiB, k512KiB, k1MiB,
                                                  k2MiB, k1MiB,   k2MiB,   k2MiB, k2MiB};

}  // namespace

uint32_t FlashSizeForType(uint8_t flashType) {
  return flashType < kFlashSizes.size() ? kFlashSizes[flashType] : 0;
}

namespace {

// The flash holds what its type says; an unlisted type keeps the size it was given.
Memory MakeMemory(std::vector<uint8_t> flash, uint8_t flashType) {
  const uint32_t listed = FlashSizeForType(flashType);
  const uint32_t size = listed != 0 ? listed : static_cast<uint32_t>(flash.size());
  return Memory(std::move(flash), size);
}

}  // namespace

namespace wire {

uint32_t Crc(std::span<const uint8_t> bytes) {
  return Crc32Update(kCrcStart, bytes.data(), static_cast<int32_t>(bytes.size()));
}

void AppendNumberWithCrc(Bytes& out, uint32_t number) {
  const size_t first = out.size();
  AppendU32(out, number);
  AppendU32(out, Crc(std::span(out).subspan(first)));
}

}  // namespace wire

struct Bootloader::State {
  enum class Mode { Command, Pattern, Transfer, Dump };

  State(std::vector<uint8_t> flash, Config boxConfig)
      : config(boxConfig),
        remaining(boxConfig.faults),
        memory(MakeMemory(std::move(flash), boxConfig.flashType)) {}

  void Take(uint8_t byte, wire::Bytes& answer);
  void TakePatternByte(uint8_t byte, wire::Bytes& answer);
  void TakeCommandByte(uint8_t byte, wire::Bytes& answer);
  void Execute(const ParsedCommand& command, wire::Bytes& answer);
  void AnswerVersion(wire::Bytes& answer) const;
  void AnswerBurn(wire::Bytes& answer);
  void AppendBurnReports(wire::Bytes& answer, uint64_t upToKiB) const;
  std::optional<uint32_t> TakePowerLoss();
  void PowerUp();
  void StartTransfer(TransferReceiver::Form form, int32_t length);
  void ReturnToPrompt();
  void FallSilentWhenDue(size_t answered, wire::Bytes& answer);

  Config config;
  Faults remaining;  // counts of faults still to come
  Memory memory;
  std::vector<std::string> commands;
  bool rebooted = false;
  bool silent = false;
  bool unpowered = false;
  uint64_t dumpedBytes = 0;
  Mode mode = Mode::Command;
  std::string line;
  bool lineTooLong = false;
  uint32_t patternLeft = 0;
  bool garblePattern = false;
  TransferReceiver transfer;
  DumpSender dump;
  std::optional<uint64_t> quietSinceUs;
  // The host's port is at other settings than the box's (Config::line).
  bool lineMismatch = false;
};

void Bootloader::State::Take(uint8_t byte, wire::Bytes& answer) {
  if (silent || unpowered) {
    return;
  }
  const size_t answered = answer.size();
  switch (mode) {
    case Mode::Pattern:
      TakePatternByte(byte, answer);
      return;
    case Mode::Transfer:
      if (transfer.Take(byte, memory, remaining, answer)) {
        FallSilentWhenDue(answered, answer);
        return;
      }
      break;
    case Mode::Dump:
      if (dump.Take(byte, memory, remaining, answer)) {
        dumpedBytes += answer.size() - answered;
        FallSilentWhenDue(answered, answer);
        return;
      }
      break;
    case Mode::Command:
      break;
  }
  mode = Mode::Command;
  TakeCommandByte(byte, answer);
}

void Bootloader::State::TakePatternByte(uint8_t byte, wire::Bytes& answer) {
  --patternLeft;
  // Garbling the last byte keeps the box in step with a host that stops at the first
  // mismatch: the host has sent the whole pattern by then.
  answer.push_back(garblePattern && patternLeft == 0 ? static_cast<uint8_t>(byte ^ 0x01) : byte);
  if (patternLeft == 0) {
    mode = Mode::Command;
  }
}

void Bootloader::State::TakeCommandByte(uint8_t byte, wire::Bytes& answer) {
  answer.push_back(byte);
  if (byte != '\r') {
    if (line.size() < kMaxLine) {
      line.push_back(static_cast<char>(byte));
    } else {
      lineTooLong = true;
    }
    return;
  }
  const std::optional<ParsedCommand> command = lineTooLong ? std::nullopt : ParseCommand(line);
  if (command) {
    commands.push_back(line);
    Execute(*command, answer);
  }
  line.clear();
  lineTooLong = false;
}

void Bootloader::State::Execute(const ParsedCommand& command, wire::Bytes& answer) {
  using Kind = ParsedCommand::Kind;
  switch (command.kind) {
    case Kind::Comtest:
      patternLeft = std::min(command.first, kMaxPattern);
      garblePattern = patternLeft != 0 && wire::TakeOne(remaining.garbledPatternTries);
      mode = patternLeft != 0 ? Mode::Pattern : Mode::Command;
      return;
    case Kind::Version:
      AnswerVersion(answer);
      return;
    case Kind::Address:
      answer.push_back(memory.SetCursor(command.first) ? 'O' : 'E');
      return;
    case Kind::Move:
      answer.push_back(memory.Move(command.first, command.second) ? 'O' : 'E');
      return;
    case Kind::Transfer:
      StartTransfer(config.version < kHeadedTransferVersion ? TransferReceiver::Form::Plain
                                                            : TransferReceiver::Form::Headed,
                    command.length);
      return;
    case Kind::TransferRaw:
      answer.push_back('O');
      StartTransfer(TransferReceiver::Form::Raw, command.length);
      return;
    case Kind::Burn:
      AnswerBurn(answer);
      return;
    case Kind::DumpPlain:
      dump.StartPlain(memory, remaining, answer);
      mode = Mode::Dump;
      return;
    case Kind::DumpPackets:
      dump.StartPackets(memory, command.first, command.second, config.version, remaining, answer);
      mode = dump.Active() ? Mode::Dump : Mode::Command;
      return;
    case Kind::Reboot:
      rebooted = true;
      memory.StartSession();
      return;
  }
}

void Bootloader::State::AnswerVersion(wire::Bytes& answer) const {
  wire::Bytes block =
      FlashInformation(memory, config.flashType, config.flashParam, kMaxInfoEntries);
  if (config.faults.oversizedInfoBlock) {
    block.resize(kOversizedInfoBlock, 0xFF);
  }
  if (config.faults.staleCrcs) {
    SpoilReportedCrcs(block);
  }
  if (config.announceVersion) {
    const auto announcement = static_cast<uint16_t>(kAnnouncementBase + config.version);
    answer.push_back(static_cast<uint8_t>(announcement >> 8));
    answer.push_back(static_cast<uint8_t>(announcement));
  }
  answer.push_back(static_cast<uint8_t>(block.size() >> 8));
  answer.push_back(static_cast<uint8_t>(block.size()));
  answer.insert(answer.end(), block.begin(), block.end());
  wire::AppendU32(answer, wire::Crc(block) ^ (config.faults.badInfoCrc ? 1U : 0U));
}

void Bootloader::State::AnswerBurn(wire::Bytes& answer) {
  answer.push_back('O');
  if (const std::optional<uint32_t> burntWhenLost = TakePowerLoss()) {
    AppendBurnReports(answer, *burntWhenLost / wire::kPackageSize);
    memory.BurnFirst(*burntWhenLost);
    unpowered = true;
    return;
  }
  AppendBurnReports(answer, std::numeric_limits<uint64_t>::max());
  if (config.faults.burnError) {
    const auto differs =
        std::mismatch(memory.Flash().begin(), memory.Flash().end(), memory.Staging().begin());
    char position[9];
    std::snprintf(position, sizeof position, "%08X",
                  static_cast<unsigned>(differs.first - memory.Flash().begin()));
    answer.push_back('E');
    answer.insert(answer.end(), position, position + 8);
    return;
  }
  memory.Burn();
  if (config.faults.corruptBurnAddress) {
    memory.SpoilByte(*config.faults.corruptBurnAddress);
  }
  answer.push_back('F');
}

// The reports the burn sends until it has burnt upToKiB.
void Bootloader::State::AppendBurnReports(wire::Bytes& answer, uint64_t upToKiB) const {
  const int units = static_cast<int>(std::min<uint32_t>(memory.TransferredUnits(), kMaxBurnCount));
  const int reports = std::max(config.burnReports, 0);
  for (int report = 1; report <= reports; ++report) {
    const int burnt = units * report / reports;
    if (static_cast<uint64_t>(burnt) > upToKiB) {
      return;
    }
    char text[16];  // room for any int, though the count never passes four digits
    std::snprintf(text, sizeof text, "B%04d\r\n", burnt);
    answer.insert(answer.end(), text, text + 7);
  }
}

// The bytes this burn writes before the power fails; nullopt when it does not fail in this
// burn, whose every byte is then written before the fault's limit.
std::optional<uint32_t> Bootloader::State::TakePowerLoss() {
  std::optional<uint32_t>& kib = remaining.powerLossAfterKiB;
  if (!kib || uint64_t{*kib} * wire::kPackageSize >= memory.BurnSize()) {
    return std::nullopt;
  }
  const uint32_t burnt = *kib * wire::kPackageSize;
  kib.reset();
  return burnt;
}

void Bootloader::State::PowerUp() {
  unpowered = false;
  ReturnToPrompt();
  memory.StartSession();
  dumpedBytes = 0;
  quietSinceUs.reset();
}

void Bootloader::State::StartTransfer(TransferReceiver::Form form, int32_t length) {
  transfer.Start(form, length, memory.Cursor());
  mode = transfer.Active() ? Mode::Transfer : Mode::Command;
}

// The answer begun at `answered` is the one that would carry the data past the fault's limit:
// it never leaves.
void Bootloader::State::FallSilentWhenDue(size_t answered, wire::Bytes& answer) {
  const int kib = config.faults.silentAfterKiB;
  const uint64_t crossedKiB = memory.TransferredUnits() + dumpedBytes / wire::kPackageSize;
  if (kib > 0 && crossedKiB >= static_cast<uint64_t>(kib)) {
    silent = true;
    answer.resize(answered);
  }
}

void Bootloader::State::ReturnToPrompt() {
  mode = Mode::Command;
  line.clear();
  lineTooLong = false;
  patternLeft = 0;
  transfer.Abandon();
  dump.Abandon();
}

Bootloader::Bootloader(std::vector<uint8_t> flash, Config config) {
  state_ = std::make_shared<State>(std::move(flash), config);
  state_->silent = config.faults.silent;
}

void Bootloader::Receive(std::span<const uint8_t> bytes, std::vector<uint8_t>& answer) {
  const size_t answered = answer.size();
  const bool spoilt = state_->lineMismatch;
  for (const uint8_t byte : bytes) {
    state_->Take(spoilt ? Spoilt(byte) : byte, answer);
  }
  if (spoilt) {
    std::transform(answer.begin() + static_cast<std::ptrdiff_t>(answered), answer.end(),
                   answer.begin() + static_cast<std::ptrdiff_t>(answered), Spoilt);
  }
}

bool Bootloader::HostLineIs(const platform::LineSettings& host) {
  const std::optional<platform::LineSettings>& own = state_->config.line;
  state_->lineMismatch = own && (own->baudRate != host.baudRate || own->parity != host.parity);
  return !state_->lineMismatch;
}

bool Bootloader::HasOwnLine() const {
  return state_->config.line.has_value();
}

void Bootloader::ReceiveAt(uint64_t nowUs, std::span<const uint8_t> bytes,
                           std::vector<uint8_t>& answer) {
  if (state_->config.quietReset && state_->quietSinceUs &&
      nowUs > *state_->quietSinceUs + kQuietResetUs) {
    state_->ReturnToPrompt();
  }
  state_->quietSinceUs = std::max(state_->quietSinceUs.value_or(0), nowUs);
  Receive(bytes, answer);
}

void Bootloader::AnswerLeavesAt(uint64_t atUs) {
  state_->quietSinceUs = std::max(state_->quietSinceUs.value_or(0), atUs);
}

void Bootloader::HostClosedPort() {
  if (state_->unpowered) {
    state_->PowerUp();
  }
}

const std::vector<uint8_t>& Bootloader::Flash() const {
  return state_->memory.Flash();
}
const std::vector<uint8_t>& Bootloader::Staging() const {
  return state_->memory.Staging();
}
uint32_t Bootloader::Cursor() const {
  return state_->memory.Cursor();
}
bool Bootloader::Rebooted() const {
  return state_->rebooted;
}
bool Bootloader::Silent() const {
  return state_->silent;
}
const std::vector<std::string>& Bootloader::Commands() const {
  return state_->commands;
}

void VirtualTarget::OnHostBytes(platform::VirtualLine& line, std::span<const uint8_t> bytes) {
  std::vector<uint8_t> answer;
  box_.HostLineIs(line.OpenedSettings());
  box_.ReceiveAt(line.NowUs(), bytes, answer);
  if (!answer.empty()) {
    line.Answer(answer);
  }
}

}  // namespace sim
