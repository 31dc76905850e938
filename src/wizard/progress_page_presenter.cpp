#include "wizard/progress_page_presenter.h"

#include "wizard/wizard_pages.h"

void ProgressPagePresenter::ResetProgress(bool verify) {
  for (const Phase phase : {Phase::Download, Phase::Burn, Phase::Verify}) {
    view_.ShowProgress(phase, 0);
  }
  view_.ShowVerifyBar(verify);
  view_.ShowMessageLine1("");
  view_.ShowMessageLine2("");
}

void ProgressPagePresenter::ShowProgress(Phase phase, int32_t percent) {
  if (phase == Phase::Backup) {
    view_.ShowMessageLine2(BackupProgressText(percent));
  } else {
    view_.ShowProgress(phase, percent);
  }
}

void ProgressPagePresenter::ShowOutcome(Outcome outcome) {
  const OutcomeLines lines = DownloadOutcomeLines(outcome);
  if (lines.first) {
    view_.ShowMessageLine1(*lines.first);
  }
  if (lines.second) {
    view_.ShowMessageLine2(*lines.second);
  }
}
