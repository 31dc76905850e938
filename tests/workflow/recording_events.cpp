/*
 * Turns each JobEvent into a short text such as "try:2", "begin:Probe", "download:50",
 * "box:caption|icon|text" or "outcome:Succeeded", and records it under a mutex. Tests then filter
 * the record: Outcome keeps message boxes and outcomes, and Bar parses one phase's percents. The
 * name helpers are also used by tests to build expected strings, so both sides produce identical
 * text.
 */
#include "recording_events.h"

#include <variant>

#include "support/error_block.h"
#include "workflow/auto_rate.h"

namespace workflow_test {
namespace {

const char* IconName(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::None:
      return "none";
    case MessageIcon::Warning:
      return "warning";
    case MessageIcon::Error:
      return "error";
  }
  // Returned for a value outside the enum.
  return "?";
}

const char* PhaseName(Phase phase) {
  switch (phase) {
    case Phase::Backup:
      return "backup";
    case Phase::Download:
      return "download";
    case Phase::Burn:
      return "burn";
    case Phase::Verify:
      return "verify";
    case Phase::Upload:
      // Upload and any value outside the enum both fall through to "upload".
      break;
  }
  return "upload";
}

// Alternatives are tested in order. Whatever is left is taken as JobOutcome, and std::get throws
// std::bad_variant_access for any other alternative.
std::string Described(const JobEvent& event) {
  if (const auto* probe = std::get_if<ProbeTry>(&event)) {
    return "try:" + std::to_string(probe->tryNumber);
  }
  if (const auto* begun = std::get_if<StepBegun>(&event)) {
    return std::string("begin:") + StepName(begun->step);
  }
  if (const auto* finished = std::get_if<StepFinished>(&event)) {
    return std::string("end:") + StepName(finished->step);
  }
  if (const auto* progress = std::get_if<PhaseProgress>(&event)) {
    return std::string(PhaseName(progress->phase)) + ":" + std::to_string(progress->percent);
  }
  if (const auto* found = std::get_if<LineFound>(&event)) {
    return "found:" + LineName(found->line);
  }
  if (const auto* notice = std::get_if<Notice>(&event)) {
    return BoxEvent(notice->message);
  }
  return OutcomeEvent(std::get<JobOutcome>(event).outcome);
}

}  // namespace

const char* StepName(JobStep step) {
  switch (step) {
    case JobStep::OpenPort:
      return "OpenPort";
    case JobStep::Probe:
      return "Probe";
    case JobStep::ReadInfo:
      return "ReadInfo";
    case JobStep::Dump:
      return "Dump";
    case JobStep::SaveFile:
      // SaveFile and any value outside the enum give "SaveFile".
      break;
  }
  return "SaveFile";
}

const char* OutcomeName(Outcome outcome) {
  switch (outcome) {
    case Outcome::Succeeded:
      return "Succeeded";
    case Outcome::Cancelled:
      return "Cancelled";
    case Outcome::PortNotOpened:
      return "PortNotOpened";
    case Outcome::ProbeFailed:
      return "ProbeFailed";
    case Outcome::InfoFailed:
      return "InfoFailed";
    case Outcome::BackupFailed:
      return "BackupFailed";
    case Outcome::AddressRefused:
      return "AddressRefused";
    case Outcome::SendFailed:
      return "SendFailed";
    case Outcome::BurnFailed:
      return "BurnFailed";
    case Outcome::VerifyFailed:
      return "VerifyFailed";
    case Outcome::DumpFailed:
      return "DumpFailed";
    case Outcome::FileFailed:
      // FileFailed and any value outside the enum give "FileFailed".
      break;
  }
  return "FileFailed";
}

std::string BoxEvent(const MessageBoxText& message) {
  return "box:" + message.caption + "|" + IconName(message.icon) + "|" + message.text;
}

std::string OutcomeEvent(Outcome outcome) {
  return std::string("outcome:") + OutcomeName(outcome);
}

std::string RecordedBox(Operation operation, Step step, int32_t code, const char* remark,
                        MessageIcon icon) {
  // The box line a test expects when a job records an error block for this operation, step and
  // code.
  return BoxEvent({test_support::ErrorBlock(operation, step, code, remark), "", icon});
}

void RecordingEvents::Report(const JobEvent& event) {
  // Formatting happens outside the lock, so the critical section holds only the push.
  const std::string described = Described(event);
  {
    std::lock_guard lock(mutex_);
    events_.push_back(described);
    if (const auto* outcome = std::get_if<JobOutcome>(&event)) {
      lastOutcome_ = *outcome;
    }
  }
  // onEvent runs after the lock is released, so a callback that blocks does not stop other threads
  // from reporting or reading.
  if (onEvent) {
    onEvent(described);
  }
}

std::vector<std::string> RecordingEvents::Events() const {
  std::lock_guard lock(mutex_);
  // Returns a copy, so callers iterate without holding the lock.
  return events_;
}

void RecordingEvents::Clear() {
  std::lock_guard lock(mutex_);
  // lastOutcome_ is kept.
  events_.clear();
}

std::vector<std::string> RecordingEvents::Outcome() const {
  std::vector<std::string> kept;
  for (const std::string& event : Events()) {
    if (event.starts_with("box:") || event.starts_with("outcome:")) {
      kept.push_back(event);
    }
  }
  return kept;
}

std::vector<int32_t> RecordingEvents::Bar(const std::string& phase) const {
  std::vector<int32_t> values;
  const std::string prefix = phase + ":";
  for (const std::string& event : Events()) {
    if (event.starts_with(prefix)) {
      // For "download:100" with phase "download", the text after the prefix parses to 100.
      values.push_back(std::stoi(event.substr(prefix.size())));
    }
  }
  return values;
}

JobOutcome RecordingEvents::LastOutcome() const {
  std::lock_guard lock(mutex_);
  return lastOutcome_;
}

}  // namespace workflow_test
