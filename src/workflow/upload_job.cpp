#include "workflow/upload_job.h"

#include <algorithm>
#include <new>
#include <optional>
#include <span>
#include <vector>

#include "platform/files.h"
#include "protocol/commands.h"
#include "protocol/dump.h"
#include "protocol/probe.h"
#include "serial/serial_port.h"
#include "workflow/job_line.h"
#include "workflow/job_steps.h"

namespace {

// Pacing of the panel's steps, so each shows long enough to be read.
constexpr uint32_t kStartPauseMs = 300;
constexpr uint32_t kAfterOpenPauseMs = 500;
constexpr uint32_t kAfterProbePauseMs = 100;
constexpr uint32_t kSaveStepPauseMs = 1200;

constexpr FixedMessageBox kEnterFile{"Please enter file!", "Warning", MessageIcon::Warning};
constexpr FixedMessageBox kCannotOpenFile{"Can not open file!", "Warning", MessageIcon::Warning};
constexpr FixedMessageBox kCannotWriteFile{"Can not write file!", "Warning", MessageIcon::Warning};
constexpr FixedMessageBox kCannotOpenPort{"Can not open serial port!", "Error", MessageIcon::None};
constexpr FixedMessageBox kCannotAllocate{"Can not allocate memory!", "Error", MessageIcon::None};

}  // namespace

UploadJob::UploadJob(std::string outputPath, std::shared_ptr<Link> link, platform::PortChoice port,
                     std::shared_ptr<UploadView> view)
    : outputPath_(std::move(outputPath)),
      link_(std::move(link)),
      port_(std::move(port)),
      view_(std::move(view)) {}

void UploadJob::StartUpload() {
  worker_ = WorkerThread::Start([upload = shared_from_this()] { UploadThread(upload); });
}

void UploadJob::Cancel() {
  std::lock_guard lock(cancelMutex_);
  cancelled_ = true;
  if (!ended_) {
    link_->SetCancelFlag(1);
  }
}

void UploadJob::ClearCancelFlagUnlessCancelled() {
  std::lock_guard lock(cancelMutex_);
  if (!cancelled_) {
    link_->SetCancelFlag(0);
  }
}

void UploadJob::EndCancelling() {
  std::lock_guard lock(cancelMutex_);
  ended_ = true;
  link_->SetCancelFlag(0);
}

bool UploadJob::Cancelled() {
  std::lock_guard lock(cancelMutex_);
  return cancelled_;
}

void UploadJob::UploadThread(const std::shared_ptr<UploadJob>& upload) {
  const Link::Turn turn = upload->link_->TakeTurn();
  upload->link_->Sleep(kStartPauseMs);
  // An upload cancelled while it waited for its turn never starts.
  const bool started = !upload->Cancelled();
  const bool written = started && upload->RunUpload();
  if (written) {
    upload->ShowSaveStep();
    upload->view_.ShowFinishButton();
  } else if (started) {
    ComClose(upload->link_->Port());
    if (!upload->createdOutput_.empty()) {
      platform::RemoveEmptyFile(upload->createdOutput_);
    }
  }
  upload->EndCancelling();
}

bool UploadJob::RunUpload() {
  ClearCancelFlagUnlessCancelled();
  if (outputPath_.empty()) {
    view_.ShowMessage(kEnterFile);
    return false;
  }
  bool created = false;
  if (!platform::CanWrite(outputPath_, created)) {
    view_.ShowMessage(kCannotOpenFile);
    outputPath_.clear();
    return false;
  }
  if (created) {
    createdOutput_ = outputPath_;
  }
  view_.ShowStep(UploadStep::OpenPort);
  Link& link = *link_;
  if (!ComOpen(link.Port(), port_)) {
    // The box's own words first; where and why after them.
    MessageBoxText box = kCannotOpenPort;
    box.text.append("\n\n").append(OpenFailureExplanation(port_.name, PortOpenFailure(link)));
    view_.ShowMessage(box);
    return false;
  }
  view_.ShowStep(UploadStep::OpenPortFinished);
  link.Sleep(kAfterOpenPauseMs);
  view_.ShowStep(UploadStep::TestPort);
  const CancelCheck cancelFlag = CancelFlagOf(link);
  const int32_t probe = ComTest(link, nullptr, cancelFlag);
  if (probe != RC_SUCCESS) {
    if (probe != RC_USER_CANCELED) {
      view_.ShowMessage(RecordedFailure(link, MessageIcon::None));
    }
    return false;
  }
  view_.ShowStep(UploadStep::TestPortFinished);
  link.Sleep(kAfterProbePauseMs);
  if (ReadTargetInfo(link, flashInfo_) != RC_SUCCESS) {
    view_.ShowMessage(RecordedFailure(link, MessageIcon::None));
    return false;
  }
  view_.ShowStep(UploadStep::StartUpload);
  std::optional<std::vector<uint8_t>> buffer = AllocateFlashBuffer();
  if (!buffer) {
    view_.ShowMessage(kCannotAllocate);
    return false;
  }
  int32_t length = 0;
  const auto progress = [this](int32_t percent) { view_.SetUploadProgress(percent); };
  if (Dump(link, *buffer, length, progress, cancelFlag, 0, 0) != RC_SUCCESS) {
    if (link.GetCancelFlag() != 1) {
      view_.ShowMessage(RecordedFailure(link, MessageIcon::None));
    }
    return false;
  }
  Reboot(link);
  ComClose(link.Port());
  const size_t count = std::min(static_cast<size_t>(std::max(length, 0)), buffer->size());
  switch (platform::ReplaceContents(outputPath_, std::span(*buffer).first(count))) {
    case platform::WriteResult::NotOpened:
      view_.ShowMessage(kCannotOpenFile);
      outputPath_.clear();
      return false;
    case platform::WriteResult::NotWritten:
      view_.ShowMessage(kCannotWriteFile);
      return false;
    case platform::WriteResult::Written:
      break;
  }
  view_.ShowStep(UploadStep::UploadFinished);
  return true;
}

void UploadJob::ShowSaveStep() {
  view_.ShowStep(UploadStep::SaveData);
  link_->Sleep(kSaveStepPauseMs);
  view_.ShowStep(UploadStep::SaveDataFinished);
}
