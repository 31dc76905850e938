/*
 * Holds the toolkit-independent wizard logic: two constant tables searched in order, one giving a
 * state and input's next state and action, the other the buttons each action leaves live, plus the
 * pages' texts and lookups. ReadWizardSettings can fall back to writing default settings. The
 * upload step helpers rely on UploadStep's order, each step at an even position with its mark
 * right after it.
 */
#include "wizard/wizard_pages.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "workflow/job_line.h"

namespace {

using enum WizardState;
using enum WizardInput;
using enum WizardAction;

// Each state and input pair appears once. A failed download stays on the progress page, so Back
// returns to the chunks; a successful one moves to DownloadFinished, where Back starts over on the
// port page.
constexpr std::array kSteps = {
    WizardStep{PortPage, Next, PortPage, StartConnect},
    WizardStep{PortPage, ConnectFailed, PortPage, EndFailedConnect},
    WizardStep{PortPage, ConnectDone, ChunkPage, ShowChunkPage},
    WizardStep{ChunkPage, Next, ProgressPage, StartDownload},
    WizardStep{ChunkPage, Back, PortPage, ReturnToPortPage},
    WizardStep{ProgressPage, DownloadFailed, ProgressPage, ShowOutcome},
    WizardStep{ProgressPage, DownloadDone, DownloadFinished, ShowOutcome},
    WizardStep{ProgressPage, Back, ChunkPage, ReturnToChunkPage},
    WizardStep{DownloadFinished, Back, PortPage, StartOver},
};

struct ActionButtons {
  WizardAction action;
  WizardButtons buttons;
};

// While a worker runs, nothing that could start a second one is live; its final message
// brings them back.
constexpr std::optional<bool> kKeep = std::nullopt;
// For example, StartConnect turns Next and Dump off and leaves Back as it is; EndFailedConnect or
// ShowChunkPage turns them on again.
constexpr std::array kButtons = {
    // Each row: the action, then "Next", "Back" and "Dump".
    ActionButtons{StartConnect, {false, kKeep, false}},
    ActionButtons{EndFailedConnect, {true, kKeep, true}},
    ActionButtons{ShowChunkPage, {true, true, true}},
    ActionButtons{StartDownload, {false, false, kKeep}},
    ActionButtons{ReturnToPortPage, {true, false, kKeep}},
    ActionButtons{ReturnToChunkPage, {true, kKeep, kKeep}},
    ActionButtons{StartOver, {true, false, true}},
    ActionButtons{ShowOutcome, {kKeep, true, kKeep}},
};

}  // namespace

std::optional<WizardStep> FindWizardStep(WizardState state, WizardInput input) {
  for (const WizardStep& step : kSteps) {
    if (step.state == state && step.input == input) {
      return step;
    }
  }
  return std::nullopt;
}

WizardPage PageOf(WizardState state) {
  switch (state) {
    case PortPage:
      return WizardPage::Port;
    case ChunkPage:
      return WizardPage::Chunks;
    case ProgressPage:
    case DownloadFinished:
      break;
  }
  return WizardPage::Progress;
}

// All eight actions have a row; the empty result would leave every button unchanged.
WizardButtons ButtonsAfter(WizardAction action) {
  for (const ActionButtons& entry : kButtons) {
    if (entry.action == action) {
      return entry.buttons;
    }
  }
  return {};
}

std::string PercentText(int32_t percent) {
  return std::to_string(percent) + "%";
}

// For example, 42 gives "Backup 42%"; 100 and above give "Backup saved.".
std::string BackupProgressText(int32_t percent) {
  return percent < 100 ? "Backup " + PercentText(percent) : "Backup saved.";
}

// strnlen stops at the array's end, so a name filling the whole array without a NUL is still taken
// whole.
std::string ChunkName(const ChunkInfo& chunk) {
  return std::string(chunk.name, strnlen(chunk.name, sizeof chunk.name));
}

// Rows keep the target's index, not the list position: with chunk 1 masked, the rows hold indices
// 0 and 2. A null table gives no rows.
std::vector<ChunkRow> ChunkRows(const ChunkInfo* chunks, int32_t count,
                                const UpgradeSettingsRecord& settings) {
  std::vector<ChunkRow> rows;
  for (int32_t index = 0; chunks != nullptr && index < count; ++index) {
    if (!IsMaskedChunk(settings, chunks[index].id)) {
      rows.push_back({index, ChunkName(chunks[index])});
    }
  }
  return rows;
}

// Without a default place, only the warning is shown. Otherwise, after the user's yes, the default
// file is written and read back from that place alone; either failing is told as "Can not write".
std::optional<UpgradeSettingsRecord> ReadWizardSettings(DialogService& dialogs,
                                                        const std::vector<std::string>& places) {
  UpgradeSettingsRecord settings;
  const SettingsSearch search = FindSettings(places, settings);
  if (search.loaded) {
    return settings;
  }
  const std::string failure = SettingsFailureText(search, InstalledSampleSettings());
  const std::optional<std::string> user = DefaultSettingsPlace(search);
  if (!user) {
    dialogs.ShowMessage({failure, "", MessageIcon::Warning});
    return std::nullopt;
  }
  if (!dialogs.AskYesNo({failure + "\n\n" + DefaultSettingsOffer(*user) + " and start?", "",
                         MessageIcon::Warning})) {
    return std::nullopt;
  }
  if (!CreateDefaultSettings(*user) || !FindSettings({*user}, settings).loaded) {
    dialogs.ShowMessage({"Can not write " + *user, "", MessageIcon::Warning});
    return std::nullopt;
  }
  return settings;
}

std::optional<MessageBoxText> SelectionProblem(bool updateAllChunks, const std::string& imagePath,
                                               const std::vector<ChunkSelection>& selections) {
  if (updateAllChunks) {
    if (imagePath.empty()) {
      return MessageBoxText{"Please Select bin file to Upgrade.", "", MessageIcon::Warning};
    }
    return std::nullopt;
  }
  // A selection counts when its path is set.
  const bool anyFile = std::any_of(selections.begin(), selections.end(),
                                   [](const ChunkSelection& selection) { return selection.path; });
  if (!anyFile) {
    return MessageBoxText{"Please Select chunk file to Upgrade.", "", MessageIcon::Warning};
  }
  return std::nullopt;
}

platform::PortChoice ListedPortChoice(const std::vector<PortListItem>& ports, int32_t portItem,
                                      int32_t baudItem, int32_t parityItem) {
  // For example, Auto is item 13, one past the 13 rates; it opens at item 12, 115200, with
  // autoRate set. Parity item 1, "Even", gives code 2. Callers keep each position inside its list.
  const bool autoRate = baudItem == kAutoRateItem;
  // Auto rate opens the port with the settings it finds; until then the default rate stands.
  const int32_t rateItem = autoRate ? kFirstBaudItem : baudItem;
  const platform::LineSettings line{.baudRate = BaudRates[static_cast<size_t>(rateItem)],
                                    .parity = ParityCodes[static_cast<size_t>(parityItem)]};
  const PortListItem& port = ports[static_cast<size_t>(portItem)];
  return {port.name, port.device, line, autoRate};
}

// Even positions are steps, odd ones marks: OpenPortFinished (1) is a mark, TestPort (2) is not.
bool IsStepMark(UploadStep step) {
  return static_cast<size_t>(step) % 2 == 1;
}

// Shown stores only steps, so the next enumerator is the step's mark: StartUpload (4) gives
// UploadFinished (5).
std::optional<UploadStep> StepUnderWay::TakeFailedMark() {
  if (!step_) {
    return std::nullopt;
  }
  const auto mark = static_cast<UploadStep>(static_cast<int32_t>(*step_) + 1);
  step_.reset();
  return mark;
}

std::string SavedFileText(const std::string& path) {
  return "Saved to " + path;
}
