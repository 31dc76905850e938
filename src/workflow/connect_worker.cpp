#include "workflow/connect_worker.h"

#include <algorithm>
#include <cstring>

#include "platform/serial_driver.h"
#include "protocol/crc32.h"
#include "protocol/probe.h"
#include "workflow/job_steps.h"

namespace {

// The pause between the probe and the flash information.
constexpr uint32_t kProbeToInfoPauseMs = 100;

// The target's bootloader chunk is the first of its table; with no chunk at all there is no
// version to keep and the text stays all zero.
void KeepBootVersion(const TargetInfo& info) {
  bootVersionText.fill(0);
  if (info.chunkCount == 0) {
    return;
  }
  const char* version = info.chunks[0].version;
  const size_t length = strnlen(version, sizeof(info.chunks[0].version));
  std::copy_n(version, length, bootVersionText.begin());
}

}  // namespace

int32_t ConnectWorker(WorkerFrame& frame) {
  WizardLink& view = *frame.view;
  JobTurn turn(*frame.job, view);
  BuildCrcTable();
  view.SetPortStatusText("");
  if (OpenAndProbe(frame) == 0) {
    turn.End();
    view.Post(UM_CONNECT_FAILED);
    return 1;
  }
  platform::Sleep(kProbeToInfoPauseMs);
  view.SetPortStatusText("Get Flash Chunk Information");
  if (ReadTargetInfo(frame.job->targetInfo) != RC_SUCCESS) {
    // Taken before the post: once the frame has the message, a new job may record failures.
    const MessageBoxText failure = RecordedFailure(MessageIcon::Warning);
    turn.End();
    view.Post(UM_CONNECT_FAILED);
    view.ShowMessage(failure);
    return 1;
  }
  KeepBootVersion(frame.job->targetInfo);
  turn.End();
  view.Post(UM_CONNECT_DONE);
  return 1;
}

int32_t OpenAndProbe(WorkerFrame& frame) {
  WizardLink& view = *frame.view;
  if (OpenPortFromSettings() != 0) {
    view.SetPortStatusText("Open Serail Port Failed");
    return 0;
  }
  view.SetPortStatusText("Test serial port ");
  if (ComTest(ProbeProgress, GetCancelFlag) == RC_SUCCESS) {
    return 1;
  }
  view.ShowMessage(RecordedFailure(MessageIcon::Warning));
  return 0;
}

void ProbeProgress(int32_t /*tryNumber*/) {
  if (WizardView* view = ActiveWizardView()) {
    view->SetPortStatusText(view->PortStatusText() + ".");
  }
}

WorkerThread StartConnectWorker(std::shared_ptr<UpgradeJob> job, std::shared_ptr<WizardLink> view) {
  return WorkerThread::Start([frame = WorkerFrame{std::move(job), std::move(view), {}}]() mutable {
    ConnectWorker(frame);
  });
}
