/*
 * Keeps a copy of the flash before a download and reads back what was written after the burn, both
 * with Dump on the frame's link. BackUpFlash refuses a backup path that is one of the download's
 * sources, then dumps the whole flash and replaces the file's contents. VerifyWritten chooses by
 * protocol version between one whole dump compared against every block in frame.written and one
 * dump per block. Each failure posts its message box through Refuse or RefuseRecorded before
 * returning false.
 */
#include "workflow/download_safeguards.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "image/chunk_header.h"
#include "platform/files.h"
#include "protocol/dump.h"
#include "protocol/protocol_version.h"
#include "workflow/download_worker.h"
#include "workflow/job_steps.h"

namespace {

constexpr FixedMessageBox kCannotOpenBackup{"Can not open file!", "Error", MessageIcon::Error};
constexpr FixedMessageBox kCannotWriteBackup{"Can not write file!", "Error", MessageIcon::Error};
constexpr FixedMessageBox kNoMemory{"Can not allocate memory!", "Error", MessageIcon::None};
constexpr FixedMessageBox kBackupOverSource{
    "The backup file is a file to be written: choose another one.", "Error", MessageIcon::Error};

uint32_t ChunkCount(const TargetInfo& info) {
  return std::min(info.chunkCount, kMaxChunks);
}

// The name of the target's chunk that holds the address; empty when none does.
std::string ChunkNameAt(const TargetInfo& info, uint32_t address) {
  for (uint32_t i = 0; i < ChunkCount(info); ++i) {
    const ChunkInfo& chunk = info.chunks[i];
    // The start is widened to 64 bits so that adding a chunk's extent near the top of the address
    // space cannot wrap.
    const uint64_t start = ChunkAddress(info, i);
    if (address >= start && address < start + ChunkExtent(chunk.length, chunk.nextOffset)) {
      return {chunk.name, strnlen(chunk.name, sizeof chunk.name)};
    }
  }
  return {};
}

// Where read differs from sent; a read that ends early differs where it ends.
std::optional<size_t> FirstDifference(std::span<const uint8_t> sent,
                                      std::span<const uint8_t> read) {
  // Example: sent holds 8 bytes and read holds the first 5 of them unchanged. Nothing differs
  // among the 5 compared, and read is shorter, so 5 is returned.
  const size_t compared = std::min(sent.size(), read.size());
  const auto differs = std::mismatch(sent.begin(), sent.begin() + long(compared), read.begin());
  if (differs.first != sent.begin() + long(compared)) {
    return static_cast<size_t>(differs.first - sent.begin());
  }
  if (read.size() < sent.size()) {
    return read.size();
  }
  return std::nullopt;
}

bool ReportDifference(WorkerFrame& frame, uint32_t address) {
  char remark[64];
  std::snprintf(remark, sizeof remark, "Flash differs at 0x%08X", address);
  // Logged like a failure of the box; the message box says more than the record's text.
  ErrorLog& errors = frame.link->Errors();
  errors.RecordError(OP_VERIFY, STEP_CHECK_RESULT, RC_BURN_ERROR, remark);
  errors.ResetError();
  const std::string name = ChunkNameAt(frame.job.targetInfo, address);
  // 64 bytes hold the fixed text and the address; the name's length is added so that no name is
  // cut.
  std::vector<char> text(64 + name.size());
  std::snprintf(text.data(), text.size(), "Verify failed at 0x%08X (chunk \"%s\").", address,
                name.c_str());
  return Refuse(frame.events, {text.data(), "Error", MessageIcon::Error});
}

bool CompareBlock(WorkerFrame& frame, const WrittenBlock& block, std::span<const uint8_t> read) {
  if (const auto differs = FirstDifference(block.bytes, read)) {
    // A block at 0x10000 that differs at its byte 0x20 is reported at 0x10020.
    return ReportDifference(frame, block.address + static_cast<uint32_t>(*differs));
  }
  return true;
}

// Below the packet version a dump always reads the whole flash.
bool VerifyFromWholeFlash(WorkerFrame& frame) {
  Link& link = *frame.link;
  std::optional<std::vector<uint8_t>> flash = AllocateFlashBuffer();
  if (!flash) {
    return Refuse(frame.events, kNoMemory);
  }
  int32_t length = 0;
  // An address and size of 0, as in BackUpFlash, read the whole flash.
  if (Dump(link, *flash, length, PhaseReporter(frame.events, Phase::Verify),
           CancelCheckOf(frame.stop), 0, 0) != RC_SUCCESS) {
    return RefuseRecorded(link, frame.events);
  }
  // The reported length is clamped into 0..kUploadBufferSize before it sizes the view.
  const std::span<const uint8_t> read = std::span(*flash).first(
      static_cast<size_t>(std::clamp<int64_t>(length, 0, kUploadBufferSize)));
  for (const WrittenBlock& block : frame.written) {
    // A block past the end of what was read gets an empty span. For example, with 0x8000 bytes
    // read, a block at 0x9000 compares nothing and is reported as differing at its own address.
    const size_t start = std::min<size_t>(block.address, read.size());
    const size_t count = std::min(block.bytes.size(), read.size() - start);
    if (!CompareBlock(frame, block, read.subspan(start, count))) {
      return false;
    }
  }
  return true;
}

bool VerifyBlockByBlock(WorkerFrame& frame) {
  Link& link = *frame.link;
  const ProgressCallback report = PhaseReporter(frame.events, Phase::Verify);
  // The total is summed first so that each block's percent can be placed within the whole
  // read-back.
  uint32_t total = 0;
  for (const WrittenBlock& block : frame.written) {
    total += static_cast<uint32_t>(block.bytes.size());
  }
  uint32_t done = 0;
  for (const WrittenBlock& block : frame.written) {
    const auto size = static_cast<uint32_t>(block.bytes.size());
    std::vector<uint8_t> read(size);
    int32_t length = 0;
    // done is captured by value, so each block's progress starts from the bytes compared before
    // it.
    const auto progress = [&report, done, size, total](int32_t percent) {
      report(static_cast<int32_t>(OverallChunkPercent(done, size, total, percent)));
    };
    if (Dump(link, read, length, progress, CancelCheckOf(frame.stop), block.address, size) !=
        RC_SUCCESS) {
      return RefuseRecorded(link, frame.events);
    }
    const size_t arrived = static_cast<size_t>(std::clamp<int64_t>(length, 0, size));
    if (!CompareBlock(frame, block, std::span(read).first(arrived))) {
      return false;
    }
    done += size;
  }
  return true;
}

bool SameFile(const std::string& a, const std::string& b) {
  std::error_code ignored;
  // The error_code form returns false instead of throwing, for example when the backup file does
  // not exist yet.
  return std::filesystem::equivalent(platform::FilePath(a), platform::FilePath(b), ignored);
}

// Whether the backup would replace a file the download reads afterwards: the copy of the old
// flash would then be written back instead.
bool BackupOverwritesASource(const ChunkChoice& choice) {
  // Precondition: backupPath is set; BackUpFlash dereferences it as well.
  const std::string& backup = *choice.backupPath;
  if (choice.updateAllChunks) {
    return SameFile(backup, choice.imagePath);
  }
  return std::ranges::any_of(choice.selections, [&backup](const ChunkSelection& selection) {
    return selection.path && SameFile(backup, *selection.path);
  });
}

}  // namespace

// Example: nextOffsets of 0x10000 and 0x20000 give index 2 the address 0x30000. Index 0 is 0, and
// an index past the capped count gives the sum over all counted chunks.
uint32_t ChunkAddress(const TargetInfo& info, uint32_t index) {
  uint32_t address = 0;
  for (uint32_t i = 0; i < std::min(index, ChunkCount(info)); ++i) {
    address += info.chunks[i].nextOffset;
  }
  return address;
}

bool BackUpFlash(WorkerFrame& frame) {
  Link& link = *frame.link;
  JobEvents& events = frame.events;
  const std::string& path = *frame.choice.backupPath;
  if (BackupOverwritesASource(frame.choice)) {
    return Refuse(events, kBackupOverSource);
  }
  if (!platform::CanWrite(path)) {
    return Refuse(events, kCannotOpenBackup);
  }
  std::optional<std::vector<uint8_t>> flash = AllocateFlashBuffer();
  int32_t length = 0;
  // Dump runs only when the buffer was allocated; the branch below tells the two failures apart.
  const bool dumped = flash && Dump(link, *flash, length, PhaseReporter(events, Phase::Backup),
                                    CancelCheckOf(frame.stop), 0, 0) == RC_SUCCESS;
  if (!dumped) {
    return flash ? RefuseRecorded(link, events) : Refuse(events, kNoMemory);
  }
  const size_t count = static_cast<size_t>(std::clamp<int64_t>(length, 0, kUploadBufferSize));
  const platform::WriteOutcome saved =
      platform::ReplaceContents(path, std::span(*flash).first(count));
  // The file's reason is kept whatever the result, including on success.
  frame.fileProblem = saved.reason;
  switch (saved.result) {
    case platform::WriteResult::NotOpened:
      return Refuse(events, kCannotOpenBackup);
    case platform::WriteResult::NotWritten:
      return Refuse(events, kCannotWriteBackup);
    case platform::WriteResult::Written:
      break;
  }
  return true;
}

bool VerifyWritten(WorkerFrame& frame) {
  if (frame.link->ProtocolVersion() < kPacketVersion) {
    return VerifyFromWholeFlash(frame);
  }
  return VerifyBlockByBlock(frame);
}
