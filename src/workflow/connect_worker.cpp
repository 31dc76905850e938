#include "workflow/connect_worker.h"

#include <algorithm>
#include <cstring>

#include "protocol/probe.h"
#include "workflow/job_line.h"
#include "workflow/job_steps.h"

namespace {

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

bool ReportOutcome(WorkerFrame& frame, Link::Turn& turn, Outcome outcome) {
  EndJob(*frame.link, JobEnding::Close, turn);
  frame.events.Report(OutcomeOf(frame, outcome));
  return outcome == Outcome::Succeeded;
}

}  // namespace

bool ConnectWorker(WorkerFrame& frame) {
  Link& link = *frame.link;
  Link::Turn turn;
  if (!BeginJob(frame, turn)) {
    return ReportOutcome(frame, turn, Outcome::Cancelled);
  }
  const Outcome probe = OpenAndProbe(frame);
  if (probe == Outcome::ProbeFailed) {
    Refuse(frame.events, FailureMessage(frame, MessageIcon::Warning));
  }
  if (probe != Outcome::Succeeded) {
    return ReportOutcome(frame, turn, probe);
  }
  link.Sleep(kAfterProbePauseMs);
  frame.events.Report(StepBegun{JobStep::ReadInfo});
  if (ReadTargetInfo(link, frame.job.targetInfo) != RC_SUCCESS) {
    // The outcome comes first and the failure that explains it after; the text is taken before
    // the job ends, which may record a failure of its own.
    const MessageBoxText failure = RecordedFailure(link, MessageIcon::Warning);
    ReportOutcome(frame, turn, Outcome::InfoFailed);
    frame.events.Report(Notice{failure});
    return false;
  }
  frame.events.Report(StepFinished{JobStep::ReadInfo});
  KeepBootVersion(frame.job);
  frame.job.lastWriteUnfinished = LastWriteUnfinished(frame);
  return ReportOutcome(frame, turn, Outcome::Succeeded);
}
