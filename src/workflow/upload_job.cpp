#include "workflow/upload_job.h"

#include <algorithm>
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

constexpr FixedMessageBox kEnterFile{"Please enter file!", "Warning", MessageIcon::Warning};
constexpr FixedMessageBox kCannotOpenFile{"Can not open file!", "Warning", MessageIcon::Warning};
constexpr FixedMessageBox kCannotWriteFile{"Can not write file!", "Warning", MessageIcon::Warning};
constexpr FixedMessageBox kCannotOpenPort{"Can not open serial port!", "Error", MessageIcon::None};
constexpr FixedMessageBox kCannotAllocate{"Can not allocate memory!", "Error", MessageIcon::None};

// Fails the upload with outcome, telling message first when there is one.
bool Fail(WorkerFrame& frame, Outcome& outcome, Outcome failure,
          const std::optional<MessageBoxText>& message) {
  outcome = failure;
  if (message) {
    frame.events.Report(Notice{*message});
  }
  return false;
}

bool FailRecorded(WorkerFrame& frame, Outcome& outcome, Outcome failure) {
  return Fail(frame, outcome, failure, FailureMessage(frame, MessageIcon::None));
}

// The port's failure to open, in the box's words first, then where and why.
MessageBoxText PortNotOpenedMessage(WorkerFrame& frame) {
  MessageBoxText box = kCannotOpenPort;
  box.text.append("\n\n").append(
      OpenFailureExplanation(frame.port.name, PortOpenFailure(*frame.link)));
  return box;
}

bool SaveFile(WorkerFrame& frame, const std::string& outputPath, std::span<const uint8_t> bytes,
              Outcome& outcome) {
  frame.events.Report(StepBegun{JobStep::SaveFile});
  const platform::WriteOutcome saved = platform::ReplaceContents(outputPath, bytes);
  frame.fileProblem = saved.reason;
  switch (saved.result) {
    case platform::WriteResult::NotOpened:
      return Fail(frame, outcome, Outcome::FileFailed, kCannotOpenFile);
    case platform::WriteResult::NotWritten:
      return Fail(frame, outcome, Outcome::FileFailed, kCannotWriteFile);
    case platform::WriteResult::Written:
      break;
  }
  frame.events.Report(StepFinished{JobStep::SaveFile});
  return true;
}

// The flash into the buffer, then the box rebooted and the port closed.
bool DumpFlash(WorkerFrame& frame, std::vector<uint8_t>& buffer, int32_t& length,
               Outcome& outcome) {
  Link& link = *frame.link;
  length = 0;
  if (Dump(link, buffer, length, PhaseReporter(frame.events, Phase::Upload),
           CancelCheckOf(frame.stop), 0, 0) != RC_SUCCESS) {
    // A dump the user stopped needs no explaining.
    if (frame.stop.stop_requested()) {
      return Fail(frame, outcome, Outcome::Cancelled, std::nullopt);
    }
    return FailRecorded(frame, outcome, Outcome::DumpFailed);
  }
  Reboot(link);
  ComClose(link.Port());
  frame.events.Report(StepFinished{JobStep::Dump});
  return true;
}

// Opens the port and finds the bootloader; a probe stopped by the user fails without a word.
bool OpenAndProbeQuietly(WorkerFrame& frame, Outcome& outcome) {
  Link& link = *frame.link;
  frame.events.Report(StepBegun{JobStep::OpenPort});
  if (frame.stop.stop_requested()) {
    return false;
  }
  const Outcome line = FindLine(frame);
  if (line == Outcome::Cancelled) {
    return Fail(frame, outcome, Outcome::Cancelled, std::nullopt);
  }
  if (line == Outcome::ProbeFailed) {
    return FailRecorded(frame, outcome, Outcome::ProbeFailed);
  }
  if (line == Outcome::PortNotOpened || !ComOpen(link.Port(), frame.port)) {
    return Fail(frame, outcome, Outcome::PortNotOpened, PortNotOpenedMessage(frame));
  }
  frame.events.Report(StepFinished{JobStep::OpenPort});
  frame.events.Report(StepBegun{JobStep::Probe});
  const int32_t probe = ComTest(link, nullptr, CancelCheckOf(frame.stop));
  if (probe == RC_USER_CANCELED) {
    return Fail(frame, outcome, Outcome::Cancelled, std::nullopt);
  }
  if (probe != RC_SUCCESS) {
    return FailRecorded(frame, outcome, Outcome::ProbeFailed);
  }
  frame.events.Report(StepFinished{JobStep::Probe});
  return true;
}

// The job's steps after its turn: true when the file was written.
bool RunUpload(WorkerFrame& frame, const std::string& outputPath, Outcome& outcome) {
  if (outputPath.empty()) {
    return Fail(frame, outcome, Outcome::DumpFailed, kEnterFile);
  }
  if (!platform::CanWrite(outputPath)) {
    return Fail(frame, outcome, Outcome::FileFailed, kCannotOpenFile);
  }
  if (!OpenAndProbeQuietly(frame, outcome)) {
    return false;
  }
  frame.link->Sleep(kAfterProbePauseMs);
  if (ReadTargetInfo(*frame.link, frame.job.targetInfo) != RC_SUCCESS) {
    // The flash information does not look at the stop token: its failure is told even to a
    // user who has asked to stop.
    return FailRecorded(frame, outcome, Outcome::InfoFailed);
  }
  frame.events.Report(StepBegun{JobStep::Dump});
  std::optional<std::vector<uint8_t>> buffer = AllocateFlashBuffer();
  if (!buffer) {
    return Fail(frame, outcome, Outcome::DumpFailed, kCannotAllocate);
  }
  int32_t length = 0;
  if (!DumpFlash(frame, *buffer, length, outcome)) {
    return false;
  }
  const size_t count = std::min(static_cast<size_t>(std::max(length, 0)), buffer->size());
  return SaveFile(frame, outputPath, std::span(*buffer).first(count), outcome);
}

}  // namespace

bool UploadWorker(WorkerFrame& frame, const std::string& outputPath) {
  Link::Turn turn;
  // What ended an upload that did not write its file.
  Outcome outcome = Outcome::Cancelled;
  const bool written = BeginJob(frame, turn) && RunUpload(frame, outputPath, outcome);
  EndJob(*frame.link, JobEnding::Close, turn);
  frame.events.Report(OutcomeOf(frame, written ? Outcome::Succeeded : outcome));
  return written;
}
