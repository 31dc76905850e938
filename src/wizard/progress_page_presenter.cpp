/*
 * Maps job progress and outcomes onto the wizard's progress page, which has three bars and two
 * message lines.
 */
#include "wizard/progress_page_presenter.h"

#include "wizard/wizard_pages.h"

void ProgressPagePresenter::ResetProgress(bool verify) {
  // Every bar goes back to zero, including the verify bar, which may be hidden next.
  for (const ProgressBar bar : {ProgressBar::Download, ProgressBar::Burn, ProgressBar::Verify}) {
    view_.ShowProgress(bar, 0);
  }
  view_.ShowVerifyBar(verify);
  view_.ShowMessageLine1("");
  view_.ShowMessageLine2("");
}

void ProgressPagePresenter::ShowProgress(Phase phase, int32_t percent) {
  switch (phase) {
    case Phase::Backup:
      view_.ShowMessageLine2(BackupProgressText(percent));
      break;
    case Phase::Burn:
      view_.ShowProgress(ProgressBar::Burn, percent);
      break;
    case Phase::Verify:
      view_.ShowProgress(ProgressBar::Verify, percent);
      break;
    case Phase::Download:
    // Upload reuses the download bar.
    case Phase::Upload:
      view_.ShowProgress(ProgressBar::Download, percent);
      break;
  }
}

void ProgressPagePresenter::ShowOutcome(Outcome outcome) {
  const OutcomeLines lines = DownloadOutcomeLines(outcome);
  // A line the outcome leaves unset keeps whatever it showed before.
  if (lines.first) {
    view_.ShowMessageLine1(*lines.first);
  }
  if (lines.second) {
    view_.ShowMessageLine2(*lines.second);
  }
}
