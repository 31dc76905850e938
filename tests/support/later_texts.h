#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "resources/resource_ids.h"
#include "wizard/wizard_pages.h"
#include "workflow/job_events.h"

namespace test_support {

// Texts a control of the wizard shows besides its table's caption, put there while the wizard
// runs; both toolkits' wizards must hold each of them in full.
struct LaterTexts {
  int32_t dialog;  // the page's or the upload panel's template number
  int32_t control;
  std::vector<std::string> texts;
};

// The first line of the progress page for every outcome of a download, and the second.
inline std::vector<std::string> OutcomeLineTexts(bool second) {
  std::vector<std::string> texts;
  for (int32_t outcome = 0; outcome <= static_cast<int32_t>(Outcome::FileFailed); ++outcome) {
    const OutcomeLines lines = DownloadOutcomeLines(static_cast<Outcome>(outcome));
    const auto& line = second ? lines.second : lines.first;
    if (line) {
      texts.push_back(*line);
    }
  }
  return texts;
}

inline std::vector<LaterTexts> WizardLaterTexts() {
  const std::string full = PercentText(100);
  const std::vector<std::string> marks = {kStepFinishedMark, kStepFailedMark};
  std::vector<std::string> secondLine = OutcomeLineTexts(true);
  secondLine.push_back(BackupProgressText(99));
  secondLine.push_back(BackupProgressText(100));
  return {
      {kPortPageId, kStatusLine1, {kConnectStatus}},
      {kPortPageId, kStatusLine2, {kProbeStatus, kReadInfoStatus, kOpenPortFailedStatus}},
      {kProgressPageId, kDownloadPercent, {full}},
      {kProgressPageId, kBurnPercent, {full}},
      {kProgressPageId, kVerifyPercent, {full}},
      {kProgressPageId, kMessageLine1, OutcomeLineTexts(false)},
      {kProgressPageId, kMessageLine2, secondLine},
      {kUploadPanelId, kOpenPortDone, marks},
      {kUploadPanelId, kTestPortDone, marks},
      {kUploadPanelId, kUploadDone, marks},
      {kUploadPanelId, kSaveDone, marks},
      {kUploadPanelId, kUploadPercent, {full}},
  };
}

// The rate list's automatic choice, which the list must have room for beside its rates.
inline constexpr const char* kAutoRateText = "Auto";

}  // namespace test_support
