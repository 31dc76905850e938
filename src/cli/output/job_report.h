#pragma once

#include <string>

#include "cli/output/reporter.h"
#include "workflow/job_events.h"

namespace cli {

// Which job's events a report tells: a connect speaks like the wizard's port page, a download
// like its progress page, an upload like its panel, one line per step.
enum class ReportedJob { Connect, Download, Upload };

// A job's events as text on a port's reporter.
class JobReport final : public JobEvents {
 public:
  // portName: the port as the user named it, for a port that does not open.
  JobReport(Reporter& reporter, std::string portName, ReportedJob job)
      : reporter_(reporter), portName_(std::move(portName)), job_(job) {}

  void Report(const JobEvent& event) override;

 private:
  void OnStep(const StepBegun& step);
  void OnStep(const StepFinished& step);
  void OnOutcome(const JobOutcome& outcome);

  Reporter& reporter_;
  std::string portName_;
  ReportedJob job_;
};

// Why a serial port (as the user named it) did not open, as the operating system said, with
// what usually helps.
void ExplainOpenFailure(const platform::OpenFailure& failure, const std::string& portName,
                        Reporter& reporter);

}  // namespace cli
