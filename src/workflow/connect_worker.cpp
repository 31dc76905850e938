#include "workflow/connect_worker.h"

#include <algorithm>
#include <cstring>

#include "protocol/probe.h"
#include "serial/serial_port.h"
#include "workflow/job_line.h"
#include "workflow/job_steps.h"

namespace {

// The pause between the probe and the flash information.
constexpr uint32_t kProbeToInfoPauseMs = 100;

// The target's bootloader chunk is the first of its table; with no chunk at all there is no
// version to keep and the text stays all zero.
void KeepBootVersion(UpgradeJob& job) {
  job.bootVersionText.fill(0);
  if (job.targetInfo.chunkCount == 0) {
    return;
  }
  const char* version = job.targetInfo.chunks[0].version;
  const size_t length = strnlen(version, sizeof(job.targetInfo.chunks[0].version));
  std::copy_n(version, length, job.bootVersionText.begin());
}

bool PostOutcome(WorkerFrame& frame, Link::Turn& turn, WorkerMessage message) {
  EndJob(*frame.link, JobEnding::Close, turn);
  frame.view->Post(message, frame.job);
  return message == UM_CONNECT_DONE;
}

}  // namespace

bool ConnectWorker(WorkerFrame& frame) {
  WizardChannel& view = *frame.view;
  Link& link = *frame.link;
  Link::Turn turn = link.TakeTurn();
  if (!view.Attached()) {
    return false;  // the front end went away while an earlier job held the line
  }
  view.SetPortStatusText("");
  if (!OpenAndProbe(frame)) {
    return PostOutcome(frame, turn, UM_CONNECT_FAILED);
  }
  link.Sleep(kProbeToInfoPauseMs);
  view.SetPortStatusText("Get Flash Chunk Information");
  if (ReadTargetInfo(link, frame.job.targetInfo) != RC_SUCCESS) {
    // Taken before the job ends: the end may record a failure of its own.
    const MessageBoxText failure = RecordedFailure(link, MessageIcon::Warning);
    PostOutcome(frame, turn, UM_CONNECT_FAILED);
    view.ShowMessage(failure);
    return false;
  }
  KeepBootVersion(frame.job);
  return PostOutcome(frame, turn, UM_CONNECT_DONE);
}

bool OpenAndProbe(WorkerFrame& frame) {
  WizardChannel& view = *frame.view;
  Link& link = *frame.link;
  if (!ComOpen(link.Port(), frame.port)) {
    view.SetPortStatusText(kOpenPortFailedStatus);
    return false;
  }
  view.SetPortStatusText("Test serial port ");
  if (ComTest(link, ProbeDots(view), CancelFlagOf(link)) == RC_SUCCESS) {
    return true;
  }
  view.ShowMessage(RecordedFailure(link, MessageIcon::Warning));
  return false;
}

WorkerThread StartConnectWorker(WorkerFrame frame) {
  return WorkerThread::Start([frame = std::move(frame)]() mutable { ConnectWorker(frame); });
}
