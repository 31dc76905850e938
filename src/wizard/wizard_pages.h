#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "image/chunk_selection.h"
#include "image/dialog_service.h"
#include "image/settings.h"
#include "platform/port_choice.h"
#include "protocol/link.h"
#include "protocol/target_info.h"
#include "wizard/port_list.h"

// What every wizard front end does alike, whatever draws its windows: reading setting.txt, the
// table that moves the frame between its pages and the buttons each move leaves live, the port
// page's lists, the texts of bars and chunk list rows, and the upload panel's steps.

// The settings of the first setting.txt among places. Without a valid one the user is told
// "Fail to Read setting.txt" and where it was looked for; when there was none at all, the user
// is offered their own with safe defaults.
std::optional<UpgradeSettingsRecord> ReadWizardSettings(DialogService& dialogs,
                                                        const std::vector<std::string>& places);

// The wizard's pages, in the order "Next" goes through them.
enum class WizardPage { Port, Chunks, Progress };

// Where the wizard stands: the page shown, and on the progress page whether the download
// succeeded ("Back" then returns to the port page).
enum class WizardState { PortPage, ChunkPage, ProgressPage, DownloadFinished };
// What moves it: the buttons and the workers' final messages.
enum class WizardInput { Next, Back, ConnectFailed, ConnectDone, DownloadFailed, DownloadDone };
// What the front end does for a move, before the move counts.
enum class WizardAction {
  StartConnect,       // status "Connect to STB, Please Wait ", connect worker started
  EndFailedConnect,   // the worker's status lines stay
  ShowChunkPage,      // port status cleared, chunk list filled from the job
  StartDownload,      // refused when the chunk page's choice is incomplete; progress reset
  ReturnToPortPage,   // from the chunk page
  ReturnToChunkPage,  // after a failed download: every choice kept
  StartOver,          // after a successful download: port status cleared
  ShowOutcome,        // the worker's texts on the progress page's message lines
};

// One row of the page table: in a state, an input runs the action and, when the action
// agrees, moves to the next state.
struct WizardStep {
  WizardState state;
  WizardInput input;
  WizardState next;
  WizardAction action;
};

// The row for an input in a state; nothing when the input does nothing there.
std::optional<WizardStep> FindWizardStep(WizardState state, WizardInput input);
// The page a state shows.
WizardPage PageOf(WizardState state);

// The frame's buttons and the port page's "Dump" once an action has been carried out; nothing
// leaves a button as it was. "Exit" is never disabled.
struct WizardButtons {
  std::optional<bool> next;
  std::optional<bool> back;
  std::optional<bool> dump;
  bool operator==(const WizardButtons&) const = default;
};
WizardButtons ButtonsAfter(WizardAction action);

// A wizard's place in the page table. The front end carries out each action its way.
class WizardMachine {
 public:
  WizardState State() const { return state_; }
  // The step the input takes from here, or nothing. Call Advance with it once its action has
  // agreed.
  std::optional<WizardStep> StepFor(WizardInput input) const {
    return FindWizardStep(state_, input);
  }
  void Advance(const WizardStep& step) { state_ = step.next; }

 private:
  WizardState state_ = WizardState::PortPage;
};

// The port page's first status line while a connect runs.
inline constexpr const char* kConnectStatus = "Connect to STB, Please Wait ";

// A bar's label: the position in decimal and "%".
std::string PercentText(int32_t percent);
// The copy of the flash taken before a download, told on the progress page's second line.
std::string BackupProgressText(int32_t percent);

// A chunk's name as the target sent it, up to its NUL: bytes that both front ends show as
// Latin-1.
std::string ChunkName(const ChunkInfo& chunk);
// What a list item whose chunk has a file shows between the name and the file's path.
inline constexpr std::string_view kChosenChunkSeparator = ":    ";

// One item of the chunk list: the chunk's index in the target's table (the item's data) and
// its name.
struct ChunkRow {
  int32_t index;
  std::string name;
  bool operator==(const ChunkRow&) const = default;
};
// The items of the chunk list: every chunk in the target's order, except the masked ones.
std::vector<ChunkRow> ChunkRows(const ChunkInfo* chunks, int32_t count,
                                const UpgradeSettingsRecord& settings);

// Why the chunk page's choice can not be downloaded: a whole image without its file, or single
// chunks without any file; nothing when it can.
std::optional<MessageBoxText> SelectionProblem(bool updateAllChunks, const std::string& imagePath,
                                               const std::vector<ChunkSelection>& selections);

// The rates of the baud-rate list, in list order (56000, not 56700).
inline constexpr std::array<uint32_t, 13> BaudRates = {
    110, 300, 600, 1200, 2400, 4800, 9600, 14400, 19200, 38400, 56000, 57600, 115200};
// The parity list's items and the serial parity code each stands for.
inline constexpr std::array<const char*, 5> ParityNames = {"None", "Even", "Odd", "Mark", "Space"};
inline constexpr std::array<uint32_t, 5> ParityCodes = {0, 2, 1, 3, 4};
// The baud-rate list's item after the rates: the job finds the rate and parity the box answers
// on (auto rate).
inline constexpr const char* kAutoRateText = "Auto";
inline constexpr auto kAutoRateItem = static_cast<int32_t>(BaudRates.size());
// What the port page's lists open with: COM1, 115200, "Even".
inline constexpr int32_t kFirstBaudItem = 12;
inline constexpr int32_t kFirstParityItem = 1;

// The port a job opens for the lists' positions (each inside its list), with one stop bit; with
// "Auto" the job finds the rate and parity.
platform::PortChoice ListedPortChoice(const std::vector<PortListItem>& ports, int32_t portItem,
                                      int32_t baudItem, int32_t parityItem);

// The steps of the upload panel, in the order it shows them; each step's "Finished" mark follows
// it.
enum class UploadStep {
  OpenPort,  // "Open serial port"
  OpenPortFinished,
  TestPort,  // "Test serial port status"
  TestPortFinished,
  StartUpload,  // "Start uploading", with the upload bar shown at 0%
  UploadFinished,
  SaveData,  // "Save data ..."
  SaveDataFinished,
};
inline constexpr std::array kUploadSteps = {UploadStep::OpenPort,    UploadStep::OpenPortFinished,
                                            UploadStep::TestPort,    UploadStep::TestPortFinished,
                                            UploadStep::StartUpload, UploadStep::UploadFinished,
                                            UploadStep::SaveData,    UploadStep::SaveDataFinished};
// Each step is followed by its mark: "Finished" as the panel's table has it, or "Failed" when a
// failure's message box came while the step was under way.
bool IsStepMark(UploadStep step);
inline constexpr const char* kStepFinishedMark = "Finished";
inline constexpr const char* kStepFailedMark = "Failed";

// The upload step under way, whose mark a failure turns into "Failed".
class StepUnderWay {
 public:
  void Shown(UploadStep step) { step_ = IsStepMark(step) ? std::nullopt : std::optional(step); }
  // The mark to show as failed: that of the step under way, which is then over; nothing
  // before the first step and once the last one was marked.
  std::optional<UploadStep> TakeFailedMark();
  void Reset() { step_.reset(); }

 private:
  std::optional<UploadStep> step_;
};
// Shown under the steps once the file is saved.
std::string SavedFileText(const std::string& path);
