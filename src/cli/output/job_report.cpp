/*
 * Turns a job's event stream into reporter calls, worded according to the ReportedJob. Report
 * dispatches on the event's alternative: probe tries, progress, found lines and notices pass
 * straight through, while steps and the outcome go through OnStep and OnOutcome. An upload gets a
 * line as each step begins and a "Finished" line after it. A connect or download gets status texts
 * for probing and reading info. ExplainOpenFailure writes the operating system's reason, and a
 * hint when there is one, for a port that would not open.
 */
#include "cli/output/job_report.h"

#include <variant>

#include "cli/output/console.h"
#include "workflow/auto_rate.h"

namespace cli {
namespace {

constexpr const char* kStepFinished = "  Finished";

}  // namespace

void ExplainOpenFailure(const platform::OpenFailure& failure, const std::string& portName,
                        Reporter& reporter) {
  // The device is added in parentheses only when it differs from the name the user gave, as in
  // "COM1 (/dev/ttyUSB0)".
  const std::string port =
      portName == failure.device ? portName : portName + " (" + failure.device + ")";
  reporter.Line(std::string(kProgramName) + ": cannot open " + port + ": " + failure.reason + " (" +
                platform::OpenFailureCode(failure) + ")");
  const std::string hint = platform::OpenFailureHint(failure);
  // The hint line appears only when the platform has a hint for this failure.
  if (!hint.empty()) {
    reporter.Line("  hint: " + hint);
  }
}

void JobReport::Report(const JobEvent& event) {
  if (const auto* begun = std::get_if<StepBegun>(&event)) {
    OnStep(*begun);
  } else if (const auto* finished = std::get_if<StepFinished>(&event)) {
    OnStep(*finished);
  } else if (const auto* probe = std::get_if<ProbeTry>(&event)) {
    reporter_.ProbeTry(probe->tryNumber);
  } else if (const auto* progress = std::get_if<PhaseProgress>(&event)) {
    reporter_.Progress(progress->phase, progress->percent);
  } else if (const auto* found = std::get_if<LineFound>(&event)) {
    reporter_.Line(LineFoundText(found->line));
  } else if (const auto* notice = std::get_if<Notice>(&event)) {
    reporter_.Message(notice->message);
  } else {
    // Any alternative not matched above must be a JobOutcome; std::get throws otherwise.
    OnOutcome(std::get<JobOutcome>(event));
  }
}

void JobReport::OnStep(const StepBegun& step) {
  // An upload gets one line per step it begins; ReadInfo and SaveFile begin silently.
  if (job_ == ReportedJob::Upload) {
    switch (step.step) {
      case JobStep::OpenPort:
        reporter_.Line("Open serial port");
        break;
      case JobStep::Probe:
        reporter_.Line("Test serial port status");
        break;
      case JobStep::Dump:
        reporter_.Line("Start uploading");
        break;
      case JobStep::ReadInfo:
      case JobStep::SaveFile:
        break;
    }
    return;
  }
  // A connect or download shows a status only for probing and reading info; other steps say
  // nothing as they begin.
  if (step.step == JobStep::Probe) {
    reporter_.Status(kProbeStatus);
  } else if (step.step == JobStep::ReadInfo) {
    reporter_.Status(kReadInfoStatus);
  }
}

void JobReport::OnStep(const StepFinished& step) {
  // Only an upload reports finished steps.
  if (job_ != ReportedJob::Upload) {
    return;
  }
  switch (step.step) {
    case JobStep::OpenPort:
    case JobStep::Probe:
      reporter_.Line(kStepFinished);
      break;
    case JobStep::SaveFile:
      // The dump is finished once its bytes are safe in the file, and so is the save.
      reporter_.Line(kStepFinished);
      reporter_.Line("Save data ...");
      reporter_.Line(kStepFinished);
      break;
    // The dump's own finish is reported together with SaveFile instead.
    case JobStep::ReadInfo:
    case JobStep::Dump:
      break;
  }
}

void JobReport::OnOutcome(const JobOutcome& outcome) {
  // Runs for every job, an upload included, before the per-job switch; the reason also goes into
  // the facts for the result line.
  if (outcome.fileProblem) {
    // The message box keeps its own words; the system's reason follows it.
    reporter_.Facts().fileProblem = outcome.fileProblem;
    reporter_.Line(std::string(kProgramName) +
                   ": the file was not written: " + *outcome.fileProblem);
  }
  switch (job_) {
    case ReportedJob::Connect:
      // Only a port that did not open changes a connect's status here.
      if (outcome.outcome == Outcome::PortNotOpened) {
        reporter_.Status(kOpenPortFailedStatus);
      }
      if (outcome.job.lastWriteUnfinished) {
        reporter_.Line(std::string(kProgramName) +
                       ": the last write on this port did not finish: the box may hold a "
                       "half-written flash; write the whole image to it again");
      }
      break;
    case ReportedJob::Download: {
      const OutcomeLines lines = DownloadOutcomeLines(outcome.outcome);
      // DownloadOutcomeLines may give none, one or two lines; each is printed only if present.
      for (const std::optional<std::string>& text : {lines.first, lines.second}) {
        if (text) {
          reporter_.Line(*text);
        }
      }
      // The half-written warning is printed only for a download that did not succeed while its
      // write was left unfinished.
      if (!outcome.Succeeded() && outcome.job.lastWriteUnfinished) {
        reporter_.Line(std::string(kProgramName) +
                       ": the write did not finish: the box may hold a half-written flash; keep "
                       "it in its bootloader and write the whole image to it again");
      }
      break;
    }
    case ReportedJob::Upload:
      return;  // a port that did not open is explained in the upload's message itself
  }
  // Reached only for a connect or download, and only when the outcome carries an open failure.
  if (outcome.openFailure) {
    ExplainOpenFailure(*outcome.openFailure, portName_, reporter_);
  }
}

}  // namespace cli
