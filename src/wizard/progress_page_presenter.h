#pragma once

#include <cstdint>

#include "wizard/views.h"
#include "workflow/job_events.h"

// The progress page: the download's bars and the lines that tell its outcome.
class ProgressPagePresenter {
 public:
  explicit ProgressPagePresenter(ProgressPageView& view) : view_(view) {}

  // Every bar back to 0%, both lines empty; the verify bar shown only when the download is to
  // verify.
  void ResetProgress(bool verify);
  // A phase's percentage: on its bar, or for the copy taken before the download, on the second
  // line.
  void ShowProgress(Phase phase, int32_t percent);
  // The download's outcome on the two lines.
  void ShowOutcome(Outcome outcome);

 private:
  ProgressPageView& view_;
};
