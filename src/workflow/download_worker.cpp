#include "workflow/download_worker.h"

#include <algorithm>
#include <limits>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "image/input_file.h"
#include "protocol/burn.h"
#include "protocol/commands.h"
#include "protocol/probe.h"
#include "protocol/transfer.h"
#include "workflow/download_safeguards.h"
#include "workflow/job_line.h"
#include "workflow/job_steps.h"

namespace {

// The pause the bootloader needs before each chunk block.
constexpr uint32_t kBeforeChunkPauseMs = 100;
constexpr uint8_t kErasedByte = 0xFF;

constexpr FixedMessageBox kCannotOpenFile{"Can not open file!", "Error", MessageIcon::Error};
constexpr FixedMessageBox kNotEnoughMemory{"Can not read file, not enough memory!", "Error",
                                           MessageIcon::None};
constexpr FixedMessageBox kReadFileError{"Read file error!", "Error", MessageIcon::Error};
constexpr FixedMessageBox kImageTooSmall{"Image file is too small.", "Error", MessageIcon::Error};
constexpr FixedMessageBox kNoBootloaderEnd{"The target reports no chunk after its bootloader.",
                                           "Error", MessageIcon::Error};

ChunkText TextBytes(const char (&text)[16]) {
  ChunkText bytes;
  std::copy_n(reinterpret_cast<const uint8_t*>(text), bytes.size(), bytes.begin());
  return bytes;
}

ChunkHeader HeaderOf(const ChunkInfo& chunk) {
  return {chunk.id,
          chunk.length,
          chunk.nextOffset,
          chunk.crc,
          TextBytes(chunk.name),
          TextBytes(chunk.version),
          TextBytes(chunk.extra)};
}

uint32_t ChunkCount(const TargetInfo& info) {
  return std::min(info.chunkCount, kMaxChunks);
}

// The flash address a whole image is sent from: 0 with the bootloader, else the end of the
// target's bootloader chunk. Nothing when the target names no such place (no chunk, or its
// bootloader chunk is its last): starting at 0 then would rewrite the bootloader.
std::optional<uint32_t> WholeImageStart(const TargetInfo& info, bool includeBootloader) {
  if (includeBootloader) {
    return 0;
  }
  if (ChunkCount(info) == 0 || info.chunks[0].nextOffset == 0) {
    return std::nullopt;
  }
  return info.chunks[0].nextOffset;
}

// A buffer of size bytes, or nothing when memory is short.
std::optional<std::vector<uint8_t>> Allocate(size_t size, uint8_t fill) {
  try {
    return std::vector<uint8_t>(size, fill);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}

// A block sent, kept for the read-back when the user asked for one.
void KeepForVerify(WorkerFrame& frame, uint32_t address, std::vector<uint8_t> bytes) {
  if (frame.choice.verifyAfterBurn) {
    frame.written.push_back({address, std::move(bytes)});
  }
}

// Ends the download with its outcome.
bool ReportFailure(WorkerFrame& frame, Link::Turn& turn, Outcome outcome) {
  EndJob(*frame.link, JobEnding::RebootAndClose, turn);
  frame.events.Report(OutcomeOf(frame, outcome));
  return false;
}

// The outcome comes first, then the recorded failure that explains it.
bool ReportFailureThenExplain(WorkerFrame& frame, Link::Turn& turn, Outcome outcome) {
  const MessageBoxText failure = FailureMessage(frame, MessageIcon::Warning);
  ReportFailure(frame, turn, outcome);
  frame.events.Report(Notice{failure});
  return false;
}

// Marks the chosen chunks and sums their block lengths.
void MarkChosenChunks(UpgradeJob& job, const ChunkChoice& choice) {
  job.bytesTotal = 0;
  for (uint32_t i = 0; i < ChunkCount(job.targetInfo); ++i) {
    const bool chosen = i < choice.selections.size() && choice.selections[i].path.has_value();
    job.targetInfo.chunks[i].selected = chosen ? 1 : 0;
    if (chosen) {
      job.bytesTotal += static_cast<uint32_t>(choice.selections[i].length);
    }
  }
}

// Sets the start address and sends the contents; false after a failure has been posted.
bool SendContents(WorkerFrame& frame, Link::Turn& turn) {
  const ChunkChoice& choice = frame.choice;
  std::optional<uint32_t> start = 0;
  if (choice.updateAllChunks) {
    start = WholeImageStart(frame.job.targetInfo, choice.includeBootloader);
  } else {
    MarkChosenChunks(frame.job, choice);
  }
  if (!start) {
    Refuse(frame.events, kNoBootloaderEnd);
    return ReportFailure(frame, turn, Outcome::SendFailed);
  }
  if (SetAddress(*frame.link, *start) != RC_SUCCESS) {
    return ReportFailureThenExplain(frame, turn, Outcome::AddressRefused);
  }
  const bool sent = choice.updateAllChunks ? DownloadWholeImage(frame) : DownloadChunks(frame);
  if (!sent) {
    return ReportFailure(frame, turn, Outcome::SendFailed);
  }
  return true;
}

// How a chosen file fills its chunk block.
struct BlockPlan {
  size_t fileStart;   // where the file's bytes go in the block
  bool sizedByFile;   // read the whole file rather than the block's length
  bool recomputeCrc;  // give the built header the file's length and CRC
};

BlockPlan PlanBlock(const ChunkSelection& selection, const ChunkInfo& chunk) {
  if (selection.headerMatched != 0) {
    return {0, false, false};
  }
  if (chunk.id == kBootChunkId) {
    return {0, true, false};
  }
  return {kChunkHeaderSize, true, chunk.crc != NCRC};
}

// Fills the block from the chosen file; false after a failure, its message box shown.
bool LoadBlock(JobEvents& events, const ChunkSelection& selection, const ChunkInfo& chunk,
               std::vector<uint8_t>& block) {
  std::optional<InputFile> file = InputFile::Open(*selection.path);
  if (!file) {
    return Refuse(events, kCannotOpenFile);
  }
  const BlockPlan plan = PlanBlock(selection, chunk);
  size_t count = block.size();
  if (plan.sizedByFile) {
    // The file may have grown since it was chosen: it must still fit in the block.
    if (block.size() < plan.fileStart || file->Size() > block.size() - plan.fileStart) {
      return Refuse(events, kReadFileError);
    }
    count = static_cast<size_t>(file->Size());
  }
  if (plan.fileStart == kChunkHeaderSize) {
    BuildChunkHeader(chunk, std::span<uint8_t, kChunkHeaderSize>(block.data(), kChunkHeaderSize));
  }
  if (!file->ReadAt(selection.offset, std::span(block).subspan(plan.fileStart, count))) {
    return Refuse(events, kReadFileError);
  }
  if (chunk.id == kBootChunkId) {
    CopyBootHeader(chunk, block);
  }
  if (plan.recomputeCrc) {
    SealChunk(block, static_cast<uint32_t>(count) + kCoveredHeaderBytes);
  }
  return true;
}

}  // namespace

bool DownloadWorker(WorkerFrame& frame) {
  Link& link = *frame.link;
  Link::Turn turn;
  if (!BeginJob(frame, turn)) {
    return ReportFailure(frame, turn, Outcome::Cancelled);
  }
  frame.job.burnLength = 0;
  const Outcome probe = OpenAndProbe(frame);
  if (probe == Outcome::PortNotOpened) {
    return ReportFailure(frame, turn, probe);
  }
  if (probe != Outcome::Succeeded) {
    return ReportFailureThenExplain(frame, turn, probe);
  }
  link.Sleep(kAfterProbePauseMs);
  // Nothing is written unless the copy is safe on the disk.
  if (frame.choice.backupPath && !BackUpFlash(frame)) {
    return ReportFailure(frame, turn, Outcome::BackupFailed);
  }
  if (!SendContents(frame, turn)) {
    return false;
  }
  const JournalledWrite write = EnterWrite(frame);
  if (!BurnImage(frame)) {
    return ReportFailure(frame, turn, Outcome::BurnFailed);
  }
  if (frame.choice.verifyAfterBurn && !VerifyWritten(frame)) {
    return ReportFailure(frame, turn, Outcome::VerifyFailed);
  }
  FinishWrite(frame, write);
  EndJob(link, JobEnding::RebootAndClose, turn);
  frame.events.Report(OutcomeOf(frame, Outcome::Succeeded));
  return true;
}

bool DownloadWholeImage(WorkerFrame& frame) {
  JobEvents& events = frame.events;
  UpgradeJob& job = frame.job;
  std::optional<InputFile> file = InputFile::Open(frame.choice.imagePath);
  if (!file) {
    return Refuse(events, kCannotOpenFile);
  }
  const std::optional<uint32_t> start =
      WholeImageStart(job.targetInfo, frame.choice.includeBootloader);
  if (!start) {
    return Refuse(events, kNoBootloaderEnd);
  }
  if (file->Size() <= *start) {
    return Refuse(events, kImageTooSmall);
  }
  const uint64_t size = file->Size() - *start;
  if (size > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) {
    return Refuse(events, kNotEnoughMemory);
  }
  job.burnLength = static_cast<int32_t>(size);
  std::optional<std::vector<uint8_t>> buffer = Allocate(static_cast<size_t>(size), 0);
  if (!buffer) {
    return Refuse(events, kNotEnoughMemory);
  }
  if (!file->ReadAt(*start, *buffer)) {
    return Refuse(events, kReadFileError);
  }
  if (TransferRaw(*frame.link, buffer->data(), job.burnLength,
                  PhaseReporter(events, Phase::Download),
                  CancelCheckOf(frame.stop)) != RC_SUCCESS) {
    return RefuseRecorded(*frame.link, events);
  }
  KeepForVerify(frame, *start, std::move(*buffer));
  return true;
}

bool DownloadChunks(WorkerFrame& frame) {
  UpgradeJob& job = frame.job;
  job.bytesDone = 0;
  for (uint32_t i = 0; i < ChunkCount(job.targetInfo); ++i) {
    const ChunkInfo& chunk = job.targetInfo.chunks[i];
    if (chunk.selected != 0) {
      if (!SendChunk(frame, static_cast<int32_t>(i))) {
        return false;
      }
      continue;
    }
    const uint32_t offset = chunk.id == kZeroMoveChunkId ? 0 : chunk.nextOffset;
    if (MoveChunk(*frame.link, chunk.id, offset) != RC_SUCCESS) {
      return RefuseRecorded(*frame.link, frame.events);
    }
  }
  return true;
}

bool SendChunk(WorkerFrame& frame, int32_t index) {
  JobEvents& events = frame.events;
  UpgradeJob& job = frame.job;
  const std::vector<ChunkSelection>& selections = frame.choice.selections;
  if (index < 0 || static_cast<uint32_t>(index) >= ChunkCount(job.targetInfo) ||
      static_cast<size_t>(index) >= selections.size() || !selections[index].path) {
    // The table and the choice disagree: there is no file to take this chunk from.
    return Refuse(events, kCannotOpenFile);
  }
  const ChunkSelection& selection = selections[index];
  const ChunkInfo& chunk = job.targetInfo.chunks[index];
  const int32_t blockLength = selection.length;
  job.burnLength += blockLength;
  std::optional<std::vector<uint8_t>> block;
  if (blockLength >= 0) {
    block = Allocate(static_cast<size_t>(blockLength), kErasedByte);
  }
  if (!block) {
    return Refuse(events, kNotEnoughMemory);
  }
  if (!LoadBlock(events, selection, chunk, *block)) {
    return false;
  }
  job.chunkBytes = static_cast<uint32_t>(blockLength);
  frame.link->Sleep(kBeforeChunkPauseMs);
  const ProgressCallback report = PhaseReporter(events, Phase::Download);
  const auto progress = [&report, &job](int32_t percent) {
    report(static_cast<int32_t>(
        OverallChunkPercent(job.bytesDone, job.chunkBytes, job.bytesTotal, percent)));
  };
  if (Transfer(*frame.link, block->data(), blockLength, progress, CancelCheckOf(frame.stop)) !=
      RC_SUCCESS) {
    return RefuseRecorded(*frame.link, events);
  }
  job.bytesDone += static_cast<uint32_t>(blockLength);
  KeepForVerify(frame, ChunkAddress(job.targetInfo, static_cast<uint32_t>(index)),
                std::move(*block));
  return true;
}

void BuildChunkHeader(const ChunkInfo& chunk, std::span<uint8_t, kChunkHeaderSize> header) {
  std::ranges::copy(BuildChunkHeaderBytes(HeaderOf(chunk)), header.begin());
}

void CopyBootHeader(const ChunkInfo& chunk, std::span<uint8_t> data) {
  // Built on a copy of the interpreted header bytes, so a block shorter than a header is never
  // written past its end.
  std::array<uint8_t, kInterpretedHeaderSize> header;
  header.fill(kErasedByte);
  const size_t kept = std::min(data.size(), header.size());
  std::copy_n(data.begin(), kept, header.begin());
  OverlayChunkHeader(HeaderOf(chunk), header);
  std::copy_n(header.begin(), kept, data.begin());
}

bool BurnImage(WorkerFrame& frame) {
  if (Burn(*frame.link, frame.job.burnLength, PhaseReporter(frame.events, Phase::Burn)) !=
      RC_SUCCESS) {
    return RefuseRecorded(*frame.link, frame.events);
  }
  return true;
}

uint32_t OverallChunkPercent(uint32_t bytesDone, uint32_t chunkBytes, uint32_t bytesTotal,
                             int32_t percent) {
  if (bytesTotal == 0) {
    return 100;
  }
  return (bytesDone + static_cast<uint32_t>(percent) * chunkBytes / 100) * 100 / bytesTotal;
}
