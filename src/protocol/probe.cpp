#include "protocol/probe.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>
#include <string_view>

#include "errors/error_record.h"
#include "protocol/crc32.h"
#include "protocol/protocol_version.h"
#include "protocol/wire.h"
#include "serial/serial_port.h"

namespace {

constexpr int32_t kProbeTries = 100;
constexpr int32_t kProbeEchoBudget = 50;
constexpr std::string_view kProbeCommand = "comtest 10\r";
// The ten bytes that "comtest 10" announces.
constexpr std::string_view kTestPattern = "zeq  DVB-S";

constexpr size_t kInfoBufferSize = 2048;
// Two leading bytes of 0xB721 or more announce the protocol version (0xB700 + version); no
// block is that long.
constexpr uint32_t kAnnouncementBase = 0xB700;
constexpr uint32_t kFirstAnnouncement = kAnnouncementBase + kHeadCrcVersion;
constexpr int32_t kFirstLengthBudget = 1000;
constexpr int32_t kShortBudget = 100;
constexpr int32_t kBlockBudget = 5000;

constexpr size_t kEntriesOffset = 2;
constexpr size_t kEntrySize = 128;
constexpr size_t kTextSize = 16;

uint32_t FlashSizeOf(uint8_t flashType) {
  switch (flashType) {
    case 1:
    case 2:
    case 7:
    case 10:
      return 0x80000;
    case 3:
    case 4:
    case 8:
    case 9:
    case 11:
    case 13:
      return 0x100000;
    case 5:
    case 6:
    case 12:
    case 14:
    case 15:
    case 16:
      return 0x200000;
    default:
      return 0;
  }
}

// Steps past an optional version announcement to the length of the information block.
int32_t ReceiveBlockLength(Link& link, TargetInfo& info, uint32_t& length) {
  uint8_t bytes[2];
  if (!ReceiveBytes(link, bytes, 2, kFirstLengthBudget)) {
    return Fail(link, OP_VERSION, STEP_READ_DATA, RC_READ_TIMEOUT,
                "Read version info or chunk info buffer length");
  }
  length = ReadU16BE(bytes);
  info.protocolVersion = link.ProtocolVersion();
  if (length < kFirstAnnouncement) {
    return RC_SUCCESS;
  }
  link.SetProtocolVersion(length - kAnnouncementBase);
  info.protocolVersion = link.ProtocolVersion();
  if (!ReceiveBytes(link, bytes, 2, kShortBudget)) {
    return Fail(link, OP_VERSION, STEP_READ_DATA, RC_READ_TIMEOUT, "Read chunk info buffer length");
  }
  length = ReadU16BE(bytes);
  return RC_SUCCESS;
}

int32_t ReceiveBlock(Link& link, std::span<uint8_t> block) {
  const auto size = static_cast<int32_t>(block.size());
  if (!ReceiveBytes(link, block.data(), size, kBlockBudget)) {
    return Fail(link, OP_VERSION, STEP_READ_DATA, RC_READ_TIMEOUT, "Read chunk info");
  }
  uint32_t crc = 0;
  if (!ReceiveU32BE(link, crc, kShortBudget)) {
    return Fail(link, OP_VERSION, STEP_READ_DATA, RC_READ_TIMEOUT, "Read 4B CRC");
  }
  if (crc != Crc32Update(kCrcStart, block.data(), size)) {
    return Fail(link, OP_VERSION, STEP_CHECK_CRC, RC_READ_DATA_ERROR);
  }
  return RC_SUCCESS;
}

// Copies a text field up to and including its NUL; the bytes after it keep their 0xFF. A text
// that fills all 16 bytes keeps its first 15 characters, so the field still ends with a NUL.
void CopyText(char (&field)[kTextSize], const uint8_t* text) {
  const uint8_t* end = std::find(text, text + kTextSize - 1, uint8_t{0});
  std::copy(text, end, field);
  field[end - text] = '\0';
}

void DecodeEntry(const uint8_t* entry, ChunkInfo& chunk) {
  std::memset(&chunk, 0xFF, sizeof chunk);
  chunk.id = ReadU32BE(entry);
  chunk.length = ReadU32BE(entry + 4);
  chunk.nextOffset = ReadU32BE(entry + 8);
  chunk.crc = ReadU32BE(entry + 12);
  CopyText(chunk.name, entry + 16);
  CopyText(chunk.version, entry + 32);
  CopyText(chunk.extra, entry + 48);
  // These two chunks carry no CRC of their own, whatever the target says.
  if (chunk.id == kZeroMoveChunkId || chunk.id == kBootChunkId) {
    chunk.crc = NCRC;
  }
  chunk.selected = 0;
}

// block holds the whole receive buffer (cleared), length the bytes the target sent into it.
void DecodeBlock(std::span<const uint8_t, kInfoBufferSize> block, uint32_t length,
                 TargetInfo& info) {
  info.flashSize = FlashSizeOf(block[0]);
  info.flashParam = block[1];
  info.chunkCount = length < kEntriesOffset ? 0 : (length - kEntriesOffset) / kEntrySize;
  for (uint32_t i = 0; i < info.chunkCount; ++i) {
    DecodeEntry(block.data() + kEntriesOffset + kEntrySize * i, info.chunks[i]);
  }
}

}  // namespace

bool AnswersEchoTest(Link& link) {
  link.Sleep(kCommandPauseMs);
  ComFlush(link.Port());
  if (SendCommand(link, kProbeCommand, kProbeEchoBudget) != RC_SUCCESS) {
    // The target may hold part of the command line: end it so the next try starts clean.
    ComWriteByte(link.Port(), '\r');
    return false;
  }
  return SendCommand(link, kTestPattern, kEchoBudget) == RC_SUCCESS;
}

bool AnswersQuickly(Link& link, int32_t budget) {
  ComFlush(link.Port());
  platform::SerialDriver& driver = link.Port().Driver();
  const uint64_t errorsBefore = driver.InputErrors();
  int32_t sent = SendCommand(link, kProbeCommand.substr(0, kQuickProbeBytes), budget);
  // At the right rate and a wrong parity the bytes may come back as they were sent, with only
  // the error report to tell (Windows always, Linux at no parity).
  if (sent == RC_SUCCESS && driver.InputErrors() != errorsBefore) {
    sent = RC_ECHO_MISMATCH;
  }
  if (sent == RC_ECHO_MISMATCH) {
    // A box at other settings may send more than one wrong byte for each byte it got: what it
    // still sends is dropped here, where it can not be taken for the next try's echo.
    link.Sleep(static_cast<uint32_t>(budget));
    ComFlush(link.Port());
  }
  if (sent != RC_SUCCESS) {
    return false;
  }
  // Its echo is waited for: a port closed at once may drop the carriage return unsent.
  SendCommand(link, "\r", budget);
  return true;
}

int32_t ComTest(Link& link, const ProgressCallback& progress, const CancelCheck& cancel) {
  ComFlush(link.Port());
  for (int32_t attempt = 0; attempt < kProbeTries; ++attempt) {
    if (CancelRequested(cancel)) {
      return Fail(link, OP_COMTEST, STEP_CONNECT_STB, RC_USER_CANCELED);
    }
    Report(progress, attempt);
    if (AnswersEchoTest(link)) {
      return RC_SUCCESS;
    }
  }
  return Fail(link, OP_COMTEST, STEP_CONNECT_STB, RC_TARGET_NOT_CONNECTED);
}

int32_t ReadTargetInfo(Link& link, TargetInfo& info) {
  if (const int32_t sent = SendCommandLineFor(link, OP_VERSION, "version -r\r");
      sent != RC_SUCCESS) {
    return sent;
  }
  std::array<uint8_t, kInfoBufferSize> block{};
  uint32_t length = 0;
  if (const int32_t received = ReceiveBlockLength(link, info, length); received != RC_SUCCESS) {
    return received;
  }
  // The rest of an oversized block is left unread: the job ends here and the port with it.
  if (length > block.size()) {
    return Fail(link, OP_VERSION, STEP_CHECK_RESULT, RC_READ_DATA_ERROR, "Read chunk info");
  }
  if (const int32_t received = ReceiveBlock(link, std::span(block).first(length));
      received != RC_SUCCESS) {
    return received;
  }
  DecodeBlock(block, length, info);
  return RC_SUCCESS;
}
