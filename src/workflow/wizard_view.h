#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "image/dialog_service.h"
#include "workflow/upgrade_job.h"

// The workers' final messages to the frame.
enum WorkerMessage : int32_t {
  UM_CONNECT_FAILED = 1034,
  UM_CONNECT_DONE = 1035,
  UM_DOWNLOAD_FAILED = 1036,
  UM_DOWNLOAD_DONE = 1037,
};

// All that a connect or download worker may do to the wizard. The wizard carries each call out
// on its user-interface thread; after the wizard is gone every call does nothing.
class WizardView {
 public:
  virtual ~WizardView() = default;
  // The port page's status line under the connect prompt.
  virtual std::string PortStatusText() = 0;
  virtual void SetPortStatusText(const std::string& text) = 0;
  // The progress page's download bar and burn bar, each with its percentage.
  virtual void SetDownloadProgress(int32_t percent) = 0;
  virtual void SetBurnProgress(int32_t percent) = 0;
  // The copy of the flash taken before a download, and the read-back after its burn, when the
  // user asked for them.
  virtual void SetBackupProgress(int32_t percent) = 0;
  virtual void SetVerifyProgress(int32_t percent) = 0;
  // A message box with one OK button; returns when the user has closed it.
  virtual void ShowMessage(const MessageBoxText& message) = 0;
  // One of the four final messages, with a copy of the job as the worker left it (after a
  // connect: what it learnt of the target) and copies of its texts. Does not wait.
  virtual void Post(WorkerMessage message, const UpgradeJob& job,
                    std::optional<std::string> first = std::nullopt,
                    std::optional<std::string> second = std::nullopt) = 0;
};

// The steps of the upload panel, in the order the worker shows them; each step's "Finished"
// mark follows it.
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

// All that the upload worker may do to the upload panel.
class UploadView {
 public:
  virtual ~UploadView() = default;
  virtual void ShowStep(UploadStep step) = 0;
  // The upload bar and its percentage.
  virtual void SetUploadProgress(int32_t percent) = 0;
  virtual void ShowMessage(const MessageBoxText& message) = 0;
  // Hides "Cancel" and shows "Finish".
  virtual void ShowFinishButton() = 0;
};
