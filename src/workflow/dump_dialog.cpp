#include "workflow/dump_dialog.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <new>
#include <optional>
#include <span>
#include <vector>

#include "platform/serial_driver.h"
#include "protocol/commands.h"
#include "protocol/crc32.h"
#include "protocol/dump.h"
#include "protocol/probe.h"
#include "serial/serial_port.h"
#include "workflow/job_steps.h"

namespace {

// Pacing of the panel's steps, so each shows long enough to be read.
constexpr uint32_t kStartPauseMs = 300;
constexpr uint32_t kAfterOpenPauseMs = 500;
constexpr uint32_t kAfterProbePauseMs = 100;
constexpr uint32_t kSaveStepPauseMs = 1200;

const MessageBoxText kEnterFile{"Please enter file!", "Warning", MessageIcon::Warning};
const MessageBoxText kCannotOpenFile{"Can not open file!", "Warning", MessageIcon::Warning};
const MessageBoxText kCannotWriteFile{"Can not write file!", "Warning", MessageIcon::Warning};
const MessageBoxText kCannotOpenPort{"Can not open serial port!", "Error", MessageIcon::None};
const MessageBoxText kCannotAllocate{"Can not allocate memory!", "Error", MessageIcon::None};

// Opened without waiting and never as a terminal, so a FIFO or a device can not stall the job.
constexpr int kOutputFlags = O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

// Whether the file can be written, found out before the dump without touching what it holds:
// a dump that fails must not cost the user the file they chose to replace. created tells
// whether this test made the file.
bool CanWrite(const std::string& path, bool& created) {
  int fd = open(path.c_str(), kOutputFlags | O_CREAT | O_EXCL, 0666);
  created = fd >= 0;
  if (!created && errno == EEXIST) {
    fd = open(path.c_str(), kOutputFlags);
  }
  if (fd < 0) {
    return false;
  }
  close(fd);
  return true;
}

enum class WriteResult { Written, NotOpened, NotWritten };

bool WriteAll(int fd, std::span<const uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written <= 0) {
      return false;
    }
    bytes = bytes.subspan(static_cast<size_t>(written));
  }
  return true;
}

// Replaces what the file holds with the dump, and makes sure it is on the disk before the job
// reports it saved (a file that can not be synced, such as a device, is taken as written).
WriteResult WriteDump(const std::string& path, std::span<const uint8_t> bytes) {
  const int fd = open(path.c_str(), kOutputFlags | O_TRUNC);
  if (fd < 0) {
    return WriteResult::NotOpened;
  }
  const bool written = WriteAll(fd, bytes) && (fsync(fd) == 0 || errno == EINVAL);
  const bool closed = close(fd) == 0;
  return written && closed ? WriteResult::Written : WriteResult::NotWritten;
}

std::optional<std::vector<uint8_t>> AllocateUploadBuffer() {
  try {
    return std::vector<uint8_t>(kUploadBufferSize);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}

}  // namespace

DumpDialog::DumpDialog(std::string outputPath, std::shared_ptr<UploadView> view)
    : outputPath_(std::move(outputPath)), view_(std::move(view)) {}

void DumpDialog::StartUpload() {
  worker_ = WorkerThread::Start([panel = shared_from_this()] { UploadThread(panel); });
}

void DumpDialog::Cancel() {
  std::lock_guard lock(cancelMutex_);
  cancelled_ = true;
  if (!ended_) {
    SetCancelFlag(1);
  }
}

void DumpDialog::ClearCancelFlagUnlessCancelled() {
  std::lock_guard lock(cancelMutex_);
  if (!cancelled_) {
    SetCancelFlag(0);
  }
}

void DumpDialog::EndCancelling() {
  std::lock_guard lock(cancelMutex_);
  ended_ = true;
  SetCancelFlag(0);
}

bool DumpDialog::Cancelled() {
  std::lock_guard lock(cancelMutex_);
  return cancelled_;
}

int32_t DumpDialog::UploadThread(const std::shared_ptr<DumpDialog>& panel) {
  JobTurn turn(panel->view_);
  platform::Sleep(kStartPauseMs);
  BuildCrcTable();
  // An upload cancelled while it waited for its turn never starts, and leaves the port alone:
  // the job before it may have handed the open port to the frame, which closes it itself.
  const bool started = !panel->Cancelled();
  const int32_t written = started ? panel->RunUpload() : 0;
  if (written == 1) {
    panel->ShowSaveStep();
    panel->view_.ShowFinishButton();
  } else if (started) {
    ComClose();
    panel->RemoveUnusedOutput();
  }
  panel->EndCancelling();
  return 0;
}

int32_t DumpDialog::RunUpload() {
  ClearCancelFlagUnlessCancelled();
  if (outputPath_.empty()) {
    view_.ShowMessage(kEnterFile);
    return 0;
  }
  bool created = false;
  if (!CanWrite(outputPath_, created)) {
    view_.ShowMessage(kCannotOpenFile);
    outputPath_.clear();
    return 0;
  }
  if (created) {
    createdOutput_ = outputPath_;
  }
  view_.ShowStep(UploadStep::OpenPort);
  if (OpenPortFromSettings() != 0) {
    view_.ShowMessage(kCannotOpenPort);
    return 0;
  }
  view_.ShowStep(UploadStep::OpenPortFinished);
  platform::Sleep(kAfterOpenPauseMs);
  view_.ShowStep(UploadStep::TestPort);
  const int32_t probe = ComTest(nullptr, GetCancelFlag);
  if (probe != RC_SUCCESS) {
    if (probe != RC_USER_CANCELED) {
      view_.ShowMessage(RecordedFailure(MessageIcon::None));
    }
    return 0;
  }
  view_.ShowStep(UploadStep::TestPortFinished);
  platform::Sleep(kAfterProbePauseMs);
  if (ReadTargetInfo(flashInfo_) != RC_SUCCESS) {
    view_.ShowMessage(RecordedFailure(MessageIcon::None));
    return 0;
  }
  view_.ShowStep(UploadStep::StartUpload);
  std::optional<std::vector<uint8_t>> buffer = AllocateUploadBuffer();
  if (!buffer) {
    view_.ShowMessage(kCannotAllocate);
    return 0;
  }
  int32_t length = 0;
  if (Dump(*buffer, length, DumpProgress, GetCancelFlag, 0, 0) != RC_SUCCESS) {
    if (GetCancelFlag() != 1) {
      view_.ShowMessage(RecordedFailure(MessageIcon::None));
    }
    return 0;
  }
  Reboot();
  ComClose();
  const size_t count = std::min(static_cast<size_t>(std::max(length, 0)), buffer->size());
  switch (WriteDump(outputPath_, std::span(*buffer).first(count))) {
    case WriteResult::NotOpened:
      view_.ShowMessage(kCannotOpenFile);
      outputPath_.clear();
      return 0;
    case WriteResult::NotWritten:
      view_.ShowMessage(kCannotWriteFile);
      return 0;
    case WriteResult::Written:
      break;
  }
  view_.ShowStep(UploadStep::UploadFinished);
  return 1;
}

void DumpDialog::RemoveUnusedOutput() {
  std::error_code ignored;
  if (!createdOutput_.empty() && std::filesystem::is_regular_file(createdOutput_, ignored) &&
      std::filesystem::is_empty(createdOutput_, ignored)) {
    std::filesystem::remove(createdOutput_, ignored);
  }
}

void DumpDialog::ShowSaveStep() {
  view_.ShowStep(UploadStep::SaveData);
  platform::Sleep(kSaveStepPauseMs);
  view_.ShowStep(UploadStep::SaveDataFinished);
}

void DumpProgress(int32_t percent) {
  if (UploadView* view = ActiveUploadView()) {
    view->SetUploadProgress(percent);
  }
}
