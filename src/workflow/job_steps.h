#pragma once

#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "image/dialog_service.h"
#include "protocol/command.h"
#include "protocol/link.h"
#include "workflow/job_events.h"
#include "workflow/worker_frame.h"

// Steps that every job takes the same way.

// A message box whose texts never change.
struct FixedMessageBox {
  const char* text;
  const char* caption;
  MessageIcon icon;
  operator MessageBoxText() const { return {text, caption, icon}; }
};

// The pause the bootloader needs between the probe and the next command.
inline constexpr uint32_t kAfterProbePauseMs = 100;

// Takes the job's turn on its line and starts the job's record of failures; false when the job
// was stopped while it waited, and should end without touching the box.
bool BeginJob(WorkerFrame& frame, Link::Turn& turn);

// Opens the port and runs the probe with its tries reported: Succeeded when the bootloader
// answered; PortNotOpened; ProbeFailed with its failure recorded on the line, for the job to tell
// when it will (ProbeFailure). With auto rate the line is found first (FindLine).
Outcome OpenAndProbe(WorkerFrame& frame);

// With auto rate, finds the rate and parity the box answers on, reports them and makes them the
// frame's port's, so that the job goes on as if the user had chosen them. Succeeded then, and
// at once without auto rate; PortNotOpened; Cancelled for a stop, recorded as the probe records
// the user's cancel; ProbeFailed recorded as no target connected when nothing answered (the
// settings tried kept in the frame).
Outcome FindLine(WorkerFrame& frame);

// Why the frame's job failed, as the user is told: the line's recorded failure (taken, as
// RecordedFailure takes it), or when auto rate found no box, the settings it tried.
MessageBoxText FailureMessage(WorkerFrame& frame, MessageIcon icon);

// How a job leaves its line.
enum class JobEnding {
  Close,           // a connect or an upload: the port closed
  RebootAndClose,  // a download, done or failed: the box rebooted first when the port is open
};

// The end of a job on its line, before its outcome is reported: the box rebooted when asked,
// the port closed and the turn given back.
void EndJob(Link& link, JobEnding ending, Link::Turn& turn);

// The line's last recorded protocol failure as the user sees it, in a box captioned with the
// application's name. The failure is taken: the line records afresh.
MessageBoxText RecordedFailure(Link& link, MessageIcon icon);

// Tells the user and answers false, so that a failing step reads `return Refuse(...)`.
bool Refuse(JobEvents& events, const MessageBoxText& message);
// The same with the line's recorded failure.
bool RefuseRecorded(Link& link, JobEvents& events);

// The cancel check a job passes to the protocol: its stop token.
CancelCheck CancelCheckOf(std::stop_token stop);

// The probe's tries reported as events.
ProgressCallback ProbeTries(JobEvents& events);
// A phase's percentages reported as events.
ProgressCallback PhaseReporter(JobEvents& events, Phase phase);

// The outcome of the frame's job: the failure recorded on its line since the job started, when
// there was one, why the port did not open or a file could not be written when that is what
// failed, and its job.
JobOutcome OutcomeOf(WorkerFrame& frame, Outcome outcome);

// Whether the last write on the frame's adapter did not finish, as its journal remembers.
bool LastWriteUnfinished(const WorkerFrame& frame);
// A write as its journal keeps it: the adapter is looked up once, so that the entry struck out
// is the one entered.
struct JournalledWrite {
  std::string adapter;
  bool earlierUnfinished = false;
};
// Enters the frame's write before its burn starts (an earlier unfinished one already stands for
// it), and marks its job unfinished.
JournalledWrite EnterWrite(WorkerFrame& frame);
// The write has been burnt (and read back, when asked): its entry goes, and so does an earlier
// one once a whole image has been written over it.
void FinishWrite(WorkerFrame& frame, const JournalledWrite& write);

// The buffer a whole flash is dumped into: the most a target may send.
inline constexpr int32_t kUploadBufferSize = 2097152;
// Such a buffer, or nothing when memory is short.
std::optional<std::vector<uint8_t>> AllocateFlashBuffer();
