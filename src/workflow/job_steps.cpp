/*
 * Holds the steps every job shares. BeginJob takes the line's turn and clears its error record,
 * OpenAndProbe finds the line (searching rates when asked), opens the port and probes, and EndJob
 * reboots and closes before releasing the turn. Jobs run them in that order. Helpers turn recorded
 * failures into message boxes and outcomes, adapt the stop token and event sink into the
 * protocol's callbacks, and keep each adapter's journal entry while a write is under way.
 */
#include "workflow/job_steps.h"

#include <cstring>
#include <new>
#include <string>

#include "errors/error_record.h"
#include "platform/serial_devices.h"
#include "protocol/commands.h"
#include "protocol/probe.h"
#include "protocol/wire.h"
#include "serial/serial_port.h"
#include "workflow/auto_rate.h"
#include "workflow/job_line.h"

// The port is closed even when it never opened. The turn is released last, so the next job can not
// take the line while the port is still open.
void EndJob(Link& link, JobEnding ending, Link::Turn& turn) {
  // Its result does not change what the user is told. A port that never opened has no box to
  // reboot.
  if (ending == JobEnding::RebootAndClose && link.Port().IsOpen()) {
    Reboot(link);
  }
  ComClose(link.Port());
  turn.unlock();
}

// The error record is cleared only after this job owns the line. A false return, meaning a stop
// was already requested, still leaves the turn held.
bool BeginJob(WorkerFrame& frame, Link::Turn& turn) {
  turn = frame.link->TakeTurn();
  StartJobRecord(*frame.link);
  return !frame.stop.stop_requested();
}

Outcome OpenAndProbe(WorkerFrame& frame) {
  Link& link = *frame.link;
  frame.events.Report(StepBegun{JobStep::OpenPort});
  // FindLine runs before ComOpen: when auto rate finds the box, frame.port.line is replaced, so
  // ComOpen opens at the rate that answered.
  if (const Outcome line = FindLine(frame); line != Outcome::Succeeded) {
    // A stopped search ends the job as a stopped probe does.
    return line == Outcome::Cancelled ? Outcome::ProbeFailed : line;
  }
  if (!ComOpen(link.Port(), frame.port)) {
    return Outcome::PortNotOpened;
  }
  frame.events.Report(StepFinished{JobStep::OpenPort});
  frame.events.Report(StepBegun{JobStep::Probe});
  // Each try is reported as a ProbeTry, and frame.stop can end the probe.
  if (ComTest(link, ProbeTries(frame.events), CancelCheckOf(frame.stop)) != RC_SUCCESS) {
    return Outcome::ProbeFailed;
  }
  frame.events.Report(StepFinished{JobStep::Probe});
  return Outcome::Succeeded;
}

Outcome FindLine(WorkerFrame& frame) {
  if (!frame.port.autoRate) {
    return Outcome::Succeeded;
  }
  LineSearch search = FindBoxLine(*frame.link, frame.port, frame.stop);
  switch (search.result) {
    case LineSearchResult::Found:
      frame.port.line = search.line;
      // Auto rate is switched off on the frame, so a later FindLine on the same frame returns at
      // once without searching again.
      frame.port.autoRate = false;
      frame.events.Report(LineFound{search.line});
      return Outcome::Succeeded;
    case LineSearchResult::PortNotOpened:
      return Outcome::PortNotOpened;
    case LineSearchResult::Cancelled:
      Fail(*frame.link, OP_COMTEST, STEP_CONNECT_STB, RC_USER_CANCELED);
      return Outcome::Cancelled;
    case LineSearchResult::NoneAnswered:
      break;
  }
  // When no rate answered, its own error is recorded and the tried lines are kept. FailureMessage
  // later shows those lines in place of the recorded text.
  frame.link->Errors().RecordError(OP_COMTEST, STEP_CONNECT_STB, RC_TARGET_NOT_CONNECTED,
                                   "No box answered at any rate");
  frame.unansweredLines = std::move(search.tried);
  return Outcome::ProbeFailed;
}

MessageBoxText FailureMessage(WorkerFrame& frame, MessageIcon icon) {
  MessageBoxText failure = RecordedFailure(*frame.link, icon);
  // Only the text is replaced; the title and icon stay as the record gave them.
  if (!frame.unansweredLines.empty()) {
    failure.text = NoLineAnsweredText(frame.unansweredLines);
  }
  return failure;
}

MessageBoxText RecordedFailure(Link& link, MessageIcon icon) {
  ErrorText text{};
  link.Errors().GetErrorText(text);
  // strnlen keeps the copy within the buffer, so a text with no zero byte ends at the buffer's
  // end. The title is left empty.
  return MessageBoxText{std::string(text.data(), strnlen(text.data(), text.size())), std::string(),
                        icon};
}

// This always returns false, so a caller can report the notice and fail in one return.
bool Refuse(JobEvents& events, const MessageBoxText& message) {
  events.Report(Notice{message});
  return false;
}

bool RefuseRecorded(Link& link, JobEvents& events) {
  return Refuse(events, RecordedFailure(link, MessageIcon::Warning));
}

CancelCheck CancelCheckOf(std::stop_token stop) {
  // The token is moved into the lambda, so the check does not depend on the caller's copy. It
  // gives 1 once a stop is requested and 0 otherwise.
  return [stop = std::move(stop)] { return stop.stop_requested() ? 1 : 0; };
}

ProgressCallback ProbeTries(JobEvents& events) {
  // The probe counts its tries from 0.
  return [&events](int32_t tryIndex) { events.Report(ProbeTry{tryIndex + 1}); };
}

ProgressCallback PhaseReporter(JobEvents& events, Phase phase) {
  // events is captured by reference, so the callback must not be used after that sink is gone.
  return [&events, phase](int32_t percent) { events.Report(PhaseProgress{phase, percent}); };
}

JobOutcome OutcomeOf(WorkerFrame& frame, Outcome outcome) {
  // The failure is the line's first recorded error. openFailure is filled only for PortNotOpened,
  // and fileProblem only when the frame has one.
  JobOutcome result{outcome, JobFailure(*frame.link), std::nullopt, std::nullopt, frame.job};
  if (outcome == Outcome::PortNotOpened) {
    result.openFailure = PortOpenFailure(*frame.link);
  }
  if (!frame.fileProblem.empty()) {
    result.fileProblem = frame.fileProblem;
  }
  return result;
}

namespace {

std::string AdapterOf(const WorkerFrame& frame) {
  return platform::AdapterIdentity(frame.port.device);
}

}  // namespace

// With no journal this is always false.
bool LastWriteUnfinished(const WorkerFrame& frame) {
  return frame.journal && frame.journal->Stands(AdapterOf(frame));
}

JournalledWrite EnterWrite(WorkerFrame& frame) {
  // The flag is set before any journal check, so it is set even when there is no journal.
  frame.job.lastWriteUnfinished = true;
  if (!frame.journal) {
    return {};
  }
  JournalledWrite write{AdapterOf(frame), false};
  // When an earlier entry stands for this adapter, no new entry is made and the earlier one is
  // kept.
  write.earlierUnfinished = frame.journal->Stands(write.adapter);
  // A write that can not be entered goes ahead all the same: the burn itself does not need it.
  if (!write.earlierUnfinished) {
    frame.journal->Enter(write.adapter, frame.port.name);
  }
  return write;
}

void FinishWrite(WorkerFrame& frame, const JournalledWrite& write) {
  // A whole-image write always strikes the entry out and clears the flag. A chunk write after an
  // earlier unfinished one keeps both the entry and the flag. Any other write strikes the entry
  // and clears the flag.
  const bool wholeImage = frame.choice.updateAllChunks;
  if (frame.journal && (wholeImage || !write.earlierUnfinished)) {
    frame.journal->StrikeOut(write.adapter);
  }
  frame.job.lastWriteUnfinished = write.earlierUnfinished && !wholeImage;
}

std::optional<std::vector<uint8_t>> AllocateFlashBuffer() {
  // An allocation that fails gives nullopt rather than letting bad_alloc reach the job.
  try {
    return std::vector<uint8_t>(kUploadBufferSize);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}
