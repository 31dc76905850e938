#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "errors/error_record.h"
#include "workflow/job_events.h"

namespace workflow_test {

// Every event a job reports, in order, as one line each:
//   "try:<n>", "begin:<step>", "end:<step>", "<phase>:<percent>" (download, burn, backup,
//   verify, upload), "found:<rate> <parity>" (auto rate), "box:<caption>|<icon>|<text>",
//   "outcome:<outcome>".
class RecordingEvents final : public JobEvents {
 public:
  void Report(const JobEvent& event) override;

  std::vector<std::string> Events() const;
  // Forgets what was recorded so far.
  void Clear();
  // Only the boxes and the outcome: the end of the job as the user meets it.
  std::vector<std::string> Outcome() const;
  // The values a phase's bar went through ("download", "burn", ...).
  std::vector<int32_t> Bar(const std::string& phase) const;
  // The outcome the job reported last.
  JobOutcome LastOutcome() const;

  // Called after each recorded event, on the job's thread.
  std::function<void(const std::string& event)> onEvent;

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> events_;
  JobOutcome lastOutcome_;
};

const char* StepName(JobStep step);
const char* OutcomeName(Outcome outcome);
std::string BoxEvent(const MessageBoxText& message);
std::string OutcomeEvent(Outcome outcome);
// The box a job shows for a recorded failure: the four lines of its error text.
std::string RecordedBox(Operation operation, Step step, int32_t code, const char* remark = "",
                        MessageIcon icon = MessageIcon::Warning);

}  // namespace workflow_test
