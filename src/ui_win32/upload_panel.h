#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "image/dialog_service.h"
#include "platform/port_choice.h"
#include "protocol/link.h"
#include "ui_win32/dialog_window.h"
#include "ui_win32/window_gate.h"
#include "workflow/upload_job.h"
#include "workflow/wizard_pages.h"
#include "workflow/wizard_view.h"

// The upload panel laid over the port page while the flash is dumped into a file: the steps,
// each marked "Finished" when done (or "Failed"), the dump's bar, where the file was saved, and
// "Cancel" or "Finish".
class UploadPanel final : public DialogWindow {
 public:
  // onClosed runs when "Finish" or "Cancel" hands the port page back.
  UploadPanel(DialogService& dialogs, std::shared_ptr<WindowGate> gate,
              std::function<void()> onClosed);

  // The panel's window, hidden, over the page; next: the wizard's "Next".
  void Create(HWND page, HWND next);
  // Resets the steps, shows the panel, disables the wizard's "Next" and starts the upload
  // worker on the line and port for the file at path.
  void StartUpload(const std::string& path, std::shared_ptr<Link> line,
                   const platform::PortChoice& port);
  void OnFinish();
  // Asks the worker to stop at its next cancel check and closes the panel at once.
  void OnCancel();

  // What the upload worker does to the panel (user-interface thread).
  void ShowStep(UploadStep step);
  void SetUploadProgress(int32_t percent);
  void ShowFinishButton();
  // A failure's message box; the step under way when it came is marked "Failed" first.
  void ShowFailure(const MessageBoxText& message);

  DialogService& Dialogs() { return dialogs_; }
  // The upload under way or last run; null before the first.
  const std::shared_ptr<UploadJob>& Upload() const { return upload_; }

 private:
  INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  void ResetSteps();

  DialogService& dialogs_;
  std::shared_ptr<WindowGate> gate_;
  std::function<void()> onClosed_;
  HWND next_ = nullptr;
  std::shared_ptr<UploadJob> upload_;
  std::string path_;
  StepUnderWay stepUnderWay_;
};

// The upload panel as the upload worker reaches it: every call runs on the user-interface
// thread while the worker waits, and does nothing once the wizard has gone.
class Win32UploadView final : public UploadView {
 public:
  Win32UploadView(std::shared_ptr<WindowGate> gate, UploadPanel& panel)
      : gate_(std::move(gate)), panel_(&panel) {}

  void ShowStep(UploadStep step) override;
  void SetUploadProgress(int32_t percent) override;
  void ShowMessage(const MessageBoxText& message) override;
  void ShowFinishButton() override;

 private:
  std::shared_ptr<WindowGate> gate_;
  UploadPanel* panel_;
};
