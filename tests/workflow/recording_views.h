#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "errors/error_record.h"
#include "workflow/wizard_view.h"

namespace workflow_test {

// Every call a worker makes on the wizard, in order, as one line each:
//   "status:<text>", "download:<p>", "burn:<p>", "backup:<p>", "verify:<p>",
//   "box:<caption>|<icon>|<text>",
//   "post:<message>|<first or ->|<second or ->".
class RecordingWizardView final : public WizardView {
 public:
  std::string PortStatusText() override;
  void SetPortStatusText(const std::string& text) override;
  void SetDownloadProgress(int32_t percent) override;
  void SetBurnProgress(int32_t percent) override;
  void SetBackupProgress(int32_t percent) override;
  void SetVerifyProgress(int32_t percent) override;
  void ShowMessage(const MessageBoxText& message) override;
  void Post(WorkerMessage message, const UpgradeJob& job, std::optional<std::string> first,
            std::optional<std::string> second) override;

  std::vector<std::string> Events() const;
  // The job that came with the last final message.
  UpgradeJob PostedJob() const;
  // Only the boxes and posts: the outcome as the user meets it.
  std::vector<std::string> Outcome() const;
  // The values a bar went through ("download" or "burn").
  std::vector<int32_t> Bar(const std::string& bar) const;
  std::string Status() const;

  // Called after each recorded event, on the worker's thread.
  std::function<void(const std::string& event)> onEvent;

 private:
  void Record(std::string event);

  mutable std::mutex mutex_;
  std::vector<std::string> events_;
  std::string status_;
  UpgradeJob postedJob_;
};

// The same for the upload panel: "step:<n>", "upload:<p>", "box:...", "finish".
class RecordingUploadView final : public UploadView {
 public:
  void ShowStep(UploadStep step) override;
  void SetUploadProgress(int32_t percent) override;
  void ShowMessage(const MessageBoxText& message) override;
  void ShowFinishButton() override;

  std::vector<std::string> Events() const;
  std::vector<std::string> Outcome() const;

  std::function<void(const std::string& event)> onEvent;

 private:
  void Record(std::string event);

  mutable std::mutex mutex_;
  std::vector<std::string> events_;
};

std::string BoxEvent(const MessageBoxText& message);
std::string PostEvent(WorkerMessage message, std::optional<std::string> first = std::nullopt,
                      std::optional<std::string> second = std::nullopt);
std::string StepEvent(UploadStep step);
// The final message of a download that succeeded.
inline const std::string kDownloadSuccess =
    PostEvent(UM_DOWNLOAD_DONE, "Success to Download.", "press \"Back\" to upgrade other.");
// The box a worker shows for a recorded failure: the four lines of its error text.
std::string RecordedBox(Operation operation, Step step, int32_t code, const char* remark = "",
                        MessageIcon icon = MessageIcon::Warning);

}  // namespace workflow_test
