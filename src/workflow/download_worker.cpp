#include "workflow/download_worker.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "image/input_file.h"
#include "platform/serial_driver.h"
#include "protocol/burn.h"
#include "protocol/commands.h"
#include "protocol/crc32.h"
#include "protocol/probe.h"
#include "protocol/transfer.h"
#include "workflow/job_steps.h"

namespace {

// Pauses the bootloader needs: after the probe, and before each chunk block.
constexpr uint32_t kProbeToAddressPauseMs = 100;
constexpr uint32_t kBeforeChunkPauseMs = 100;
constexpr uint8_t kErasedByte = 0xFF;

const MessageBoxText kCannotOpenFile{"Can not open file!", "Error", MessageIcon::Error};
const MessageBoxText kNotEnoughMemory{"Can not read file, not enough memory!", "Error",
                                      MessageIcon::None};
const MessageBoxText kReadFileError{"Read file error!", "Error", MessageIcon::Error};
const MessageBoxText kImageTooSmall{"Image file is too small.", "Error", MessageIcon::Error};
const MessageBoxText kNoBootloaderEnd{"The target reports no chunk after its bootloader.", "Error",
                                      MessageIcon::Error};

void PutChunkNumbers(const ChunkInfo& chunk, uint8_t* header) {
  WriteU32BE(chunk.id, header);
  WriteU32BE(chunk.length, header + 4);
  WriteU32BE(chunk.nextOffset, header + 8);
  WriteU32BE(chunk.crc, header + 12);
}

ChunkText TextBytes(const char (&text)[16]) {
  ChunkText bytes;
  std::copy_n(reinterpret_cast<const uint8_t*>(text), bytes.size(), bytes.begin());
  return bytes;
}

uint32_t ChunkCount(const TargetInfo& info) {
  return std::min(info.chunkCount, kMaxChunks);
}

// The flash address a whole image is sent from: 0 with the bootloader, else the end of the
// target's bootloader chunk. Nothing when the target names no such place (no chunk, or its
// bootloader chunk is its last): starting at 0 then would rewrite the bootloader.
std::optional<uint32_t> WholeImageStart(const TargetInfo& info, int32_t includeBootloader) {
  if (includeBootloader != 0) {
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

int32_t Refuse(WizardLink& view, const MessageBoxText& message) {
  view.ShowMessage(message);
  return 0;
}

int32_t RefuseRecorded(WizardLink& view) {
  return Refuse(view, RecordedFailure(MessageIcon::Warning));
}

// Ends the download with its outcome text; the worker does nothing more with the port.
int32_t PostFailure(JobTurn& turn, WizardLink& view, const char* text) {
  turn.End();
  view.Post(UM_DOWNLOAD_FAILED, text);
  return 0;
}

// The post comes first, then the recorded failure that explains it.
int32_t PostFailureThenExplain(JobTurn& turn, WizardLink& view, const char* text) {
  const MessageBoxText failure = RecordedFailure(MessageIcon::Warning);
  PostFailure(turn, view, text);
  view.ShowMessage(failure);
  return 0;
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

// Sets the start address and sends the contents; 0 after a failure has been posted.
int32_t SendContents(WorkerFrame& frame, JobTurn& turn) {
  WizardLink& view = *frame.view;
  const ChunkChoice& choice = frame.choice;
  std::optional<uint32_t> start = 0;
  if (choice.updateAllChunks != 0) {
    start = WholeImageStart(frame.job->targetInfo, choice.includeBootloader);
  } else {
    MarkChosenChunks(*frame.job, choice);
  }
  if (!start) {
    Refuse(view, kNoBootloaderEnd);
    return PostFailure(turn, view, "Download Failed!");
  }
  if (SetAddress(*start) != RC_SUCCESS) {
    return PostFailureThenExplain(turn, view, "Set Start Address Failed!");
  }
  const int32_t sent = choice.updateAllChunks != 0
                           ? DownloadWholeImage(frame, choice.includeBootloader)
                           : DownloadChunks(frame);
  if (sent == 0) {
    return PostFailure(turn, view, "Download Failed!");
  }
  return 1;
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

// Fills the block from the chosen file; 0 after a failure, its message box shown.
int32_t LoadBlock(WizardLink& view, const ChunkSelection& selection, const ChunkInfo& chunk,
                  std::vector<uint8_t>& block) {
  std::optional<InputFile> file = InputFile::Open(*selection.path);
  if (!file) {
    return Refuse(view, kCannotOpenFile);
  }
  const BlockPlan plan = PlanBlock(selection, chunk);
  size_t count = block.size();
  if (plan.sizedByFile) {
    // The file may have grown since it was chosen: it must still fit in the block.
    if (block.size() < plan.fileStart || file->Size() > block.size() - plan.fileStart) {
      return Refuse(view, kReadFileError);
    }
    count = static_cast<size_t>(file->Size());
  }
  if (plan.fileStart == kChunkHeaderSize) {
    BuildChunkHeader(chunk, std::span<uint8_t, kChunkHeaderSize>(block.data(), kChunkHeaderSize));
  }
  if (!file->ReadAt(selection.offset, std::span(block).subspan(plan.fileStart, count))) {
    return Refuse(view, kReadFileError);
  }
  if (chunk.id == kBootChunkId) {
    CopyBootHeader(chunk, block);
  }
  if (plan.recomputeCrc) {
    const uint32_t covered = static_cast<uint32_t>(count) + kCoveredHeaderBytes;
    WriteU32BE(covered, block.data() + 4);
    WriteU32BE(Crc32Update(kCrcStart, block.data() + kCoveredStart, static_cast<int32_t>(covered)),
               block.data() + 12);
  }
  return 1;
}

}  // namespace

int32_t DownloadWorker(WorkerFrame& frame) {
  WizardLink& view = *frame.view;
  JobTurn turn(*frame.job, view);
  BuildCrcTable();
  frame.job->burnLength = 0;
  if (OpenPortFromSettings() != 0) {
    return PostFailure(turn, view, "Open Serail Port Failed");
  }
  if (ComTest(ProbeProgress, GetCancelFlag) != RC_SUCCESS) {
    return PostFailureThenExplain(turn, view, "serial port probe error!");
  }
  platform::Sleep(kProbeToAddressPauseMs);
  if (SendContents(frame, turn) == 0) {
    return 0;
  }
  if (BurnImage(frame) == 0) {
    return PostFailure(turn, view, "Burn Flash Failed!");
  }
  turn.End();
  view.Post(UM_DOWNLOAD_DONE, "Success to Download.", "press \"Back\" to upgrade other.");
  return 1;
}

int32_t DownloadWholeImage(WorkerFrame& frame, int32_t includeBootloader) {
  WizardLink& view = *frame.view;
  UpgradeJob& job = *frame.job;
  std::optional<InputFile> file = InputFile::Open(frame.choice.imagePath);
  if (!file) {
    return Refuse(view, kCannotOpenFile);
  }
  const std::optional<uint32_t> start = WholeImageStart(job.targetInfo, includeBootloader);
  if (!start) {
    return Refuse(view, kNoBootloaderEnd);
  }
  if (file->Size() <= *start) {
    return Refuse(view, kImageTooSmall);
  }
  const uint64_t size = file->Size() - *start;
  if (size > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) {
    return Refuse(view, kNotEnoughMemory);
  }
  job.burnLength = static_cast<int32_t>(size);
  std::optional<std::vector<uint8_t>> buffer = Allocate(static_cast<size_t>(size), 0);
  if (!buffer) {
    return Refuse(view, kNotEnoughMemory);
  }
  if (!file->ReadAt(*start, *buffer)) {
    return Refuse(view, kReadFileError);
  }
  if (TransferRaw(buffer->data(), job.burnLength, RawProgress, GetCancelFlag) != RC_SUCCESS) {
    return RefuseRecorded(view);
  }
  return 1;
}

int32_t DownloadChunks(WorkerFrame& frame) {
  UpgradeJob& job = *frame.job;
  job.bytesDone = 0;
  for (uint32_t i = 0; i < ChunkCount(job.targetInfo); ++i) {
    const ChunkInfo& chunk = job.targetInfo.chunks[i];
    if (chunk.selected != 0) {
      if (SendChunk(frame, static_cast<int32_t>(i)) == 0) {
        return 0;
      }
      continue;
    }
    const uint32_t offset = chunk.id == kZeroMoveChunkId ? 0 : chunk.nextOffset;
    if (MoveChunk(chunk.id, offset) != RC_SUCCESS) {
      return RefuseRecorded(*frame.view);
    }
  }
  return 1;
}

int32_t SendChunk(WorkerFrame& frame, int32_t index) {
  WizardLink& view = *frame.view;
  UpgradeJob& job = *frame.job;
  const std::vector<ChunkSelection>& selections = frame.choice.selections;
  if (index < 0 || static_cast<uint32_t>(index) >= ChunkCount(job.targetInfo) ||
      static_cast<size_t>(index) >= selections.size() || !selections[index].path) {
    // The table and the choice disagree: there is no file to take this chunk from.
    return Refuse(view, kCannotOpenFile);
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
    return Refuse(view, kNotEnoughMemory);
  }
  if (LoadBlock(view, selection, chunk, *block) == 0) {
    return 0;
  }
  job.chunkBytes = static_cast<uint32_t>(blockLength);
  platform::Sleep(kBeforeChunkPauseMs);
  if (Transfer(block->data(), blockLength, ChunkProgress, GetCancelFlag) != RC_SUCCESS) {
    return RefuseRecorded(view);
  }
  job.bytesDone += static_cast<uint32_t>(blockLength);
  return 1;
}

void BuildChunkHeader(const ChunkInfo& chunk, std::span<uint8_t, kChunkHeaderSize> header) {
  const ChunkHeaderBytes bytes = BuildChunkHeaderBytes(
      {chunk.id, chunk.length, chunk.nextOffset, chunk.crc, TextBytes(chunk.name),
       TextBytes(chunk.version), TextBytes(chunk.extra)});
  std::ranges::copy(bytes, header.begin());
}

void CopyBootHeader(const ChunkInfo& chunk, std::span<uint8_t> data) {
  // Built on a copy of the first 64 bytes, so a block shorter than a header is never
  // written past its end.
  uint8_t header[64];
  std::fill(std::begin(header), std::end(header), kErasedByte);
  const size_t kept = std::min(data.size(), sizeof(header));
  std::copy_n(data.begin(), kept, header);
  PutChunkNumbers(chunk, header);
  const auto copyText = [&header](size_t at, const char(&text)[16]) {
    const size_t length = strnlen(text, sizeof(text));
    std::copy_n(text, std::min(length + 1, sizeof(text)), header + at);
  };
  copyText(kCoveredStart, chunk.name);
  copyText(kCoveredStart + 16, chunk.version);
  copyText(kCoveredStart + 32, chunk.extra);
  std::copy_n(header, kept, data.begin());
}

int32_t BurnImage(WorkerFrame& frame) {
  if (Burn(frame.job->burnLength, BurnProgress) != RC_SUCCESS) {
    return RefuseRecorded(*frame.view);
  }
  return 1;
}

uint32_t OverallChunkPercent(uint32_t bytesDone, uint32_t chunkBytes, uint32_t bytesTotal,
                             int32_t percent) {
  if (bytesTotal == 0) {
    return 100;
  }
  return (bytesDone + static_cast<uint32_t>(percent) * chunkBytes / 100) * 100 / bytesTotal;
}

void RawProgress(int32_t percent) {
  if (WizardView* view = ActiveWizardView()) {
    view->SetDownloadProgress(percent);
  }
}

void ChunkProgress(int32_t percent) {
  WizardView* view = ActiveWizardView();
  const UpgradeJob* job = ActiveJob();
  if (view == nullptr || job == nullptr) {
    return;
  }
  view->SetDownloadProgress(static_cast<int32_t>(
      OverallChunkPercent(job->bytesDone, job->chunkBytes, job->bytesTotal, percent)));
}

void BurnProgress(int32_t percent) {
  if (WizardView* view = ActiveWizardView()) {
    view->SetBurnProgress(percent);
  }
}

WorkerThread StartDownloadWorker(std::shared_ptr<UpgradeJob> job, std::shared_ptr<WizardLink> view,
                                 ChunkChoice choice) {
  return WorkerThread::Start(
      [frame = WorkerFrame{std::move(job), std::move(view), std::move(choice)}]() mutable {
        DownloadWorker(frame);
      });
}
