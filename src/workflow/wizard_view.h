#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "image/dialog_service.h"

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
  // The port page's status line 2 (control 1001).
  virtual std::string PortStatusText() = 0;
  virtual void SetPortStatusText(const std::string& text) = 0;
  // The progress page: download bar 1015 with its label 1016, burn bar 1017 with 1018.
  virtual void SetDownloadProgress(int32_t percent) = 0;
  virtual void SetBurnProgress(int32_t percent) = 0;
  // A message box with one OK button; returns when the user has closed it.
  virtual void ShowMessage(const MessageBoxText& message) = 0;
  // One of the four final messages, with copies of its texts. Does not wait.
  virtual void Post(WorkerMessage message, std::optional<std::string> first = std::nullopt,
                    std::optional<std::string> second = std::nullopt) = 0;
};

// The steps of the upload panel, each a control that the worker shows.
enum class UploadStep {
  OpenPort,          // 1037 "Open serial port"
  OpenPortFinished,  // 1038
  TestPort,          // 1024 "Test serial port status"
  TestPortFinished,  // 1025
  StartUpload,       // 1026 "Start uploading", with bar 1034 at 0 and label 1035 "0%"
  UploadFinished,    // 1027
  SaveData,          // 1030 "Save data ..."
  SaveDataFinished,  // 1031
};

// All that the upload worker may do to the upload panel.
class UploadView {
 public:
  virtual ~UploadView() = default;
  virtual void ShowStep(UploadStep step) = 0;
  // Bar 1034 and its label 1035.
  virtual void SetUploadProgress(int32_t percent) = 0;
  virtual void ShowMessage(const MessageBoxText& message) = 0;
  // Hides "Cancel" and shows "Finish".
  virtual void ShowFinishButton() = 0;
};
