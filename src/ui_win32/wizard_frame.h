#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "image/dialog_service.h"
#include "image/settings.h"
#include "protocol/link.h"
#include "ui_win32/chunk_page.h"
#include "ui_win32/dialog_window.h"
#include "ui_win32/port_page.h"
#include "ui_win32/progress_page.h"
#include "ui_win32/window_gate.h"
#include "workflow/connect_worker.h"
#include "workflow/upgrade_job.h"
#include "workflow/view_channel.h"
#include "workflow/wizard_pages.h"
#include "workflow/worker_thread.h"

// The wizard's frame: three pages on one spot, "Back", "Next" and "Exit", the connect and
// download workers it starts on its line, and the handlers of their final messages, which
// arrive as window messages 1034 to 1037.
class WizardFrame final : public DialogWindow {
 public:
  // Reads the first setting.txt of settingsPlaces first; without a valid one the user has been
  // told so and there is no wizard. Its jobs run on line, or on this system's serial driver
  // when none is given.
  static std::unique_ptr<WizardFrame> Create(
      DialogService& dialogs, std::shared_ptr<Link> line = nullptr,
      const std::vector<std::string>& settingsPlaces = SettingsPlaces());
  ~WizardFrame() override;

  // Runs the frame modally on the calling thread, which is its user-interface thread, until it
  // closes.
  void Run();
  // After the frame has closed: waits at most limit for the workers it started to stop at
  // their next check; true when they all have, and the line is then ready for other jobs.
  bool WaitForWorkers(std::chrono::milliseconds limit);
  // After the frame has closed: waits until every worker it started has ended (tests).
  void JoinWorkers();

  PortPage& Port() { return port_; }
  ProgressPage& Progress() { return progress_; }
  DialogService& Dialogs() { return dialogs_; }

 private:
  WizardFrame(DialogService& dialogs, UpgradeSettingsRecord settings, std::shared_ptr<Link> line);

  INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnInit();
  void AddAboutItem() const;
  void SetIcons() const;
  bool OnCommand(int32_t id);
  bool OnSystemCommand(WPARAM command);
  void PaintMinimised() const;
  void Close();

  void Handle(WizardInput input, const WorkerReport* report = nullptr);
  // Carries out a step's action; false when it refuses the step.
  bool Perform(WizardAction action, const WorkerReport* report);
  void StartConnect();
  // Where and why the port did not open, when that is what failed.
  void EndFailedConnect();
  void ShowChunkPage(const WorkerReport& report);
  bool StartDownload();
  void ShowOutcome(const WorkerReport& report);
  void ShowOnly(int32_t page);
  void ApplyButtons(const WizardButtons& buttons);
  WorkerFrame FrameForJob(ChunkChoice choice);

  DialogService& dialogs_;
  UpgradeSettingsRecord settings_;
  std::shared_ptr<Link> line_;
  std::shared_ptr<WindowGate> gate_;
  UpgradeJob job_;
  PortPage port_;
  ChunkPage chunks_;
  ProgressPage progress_;
  std::shared_ptr<WizardChannel> view_;
  WorkerThread worker_;
  WizardMachine machine_;
};

// The frame as a connect or download worker reaches it: every call runs on the user-interface
// thread while the worker waits, and does nothing once the frame has gone.
class Win32WizardView final : public WizardView {
 public:
  Win32WizardView(std::shared_ptr<WindowGate> gate, WizardFrame& frame)
      : gate_(std::move(gate)), frame_(&frame) {}

  std::string PortStatusText() override;
  void SetPortStatusText(const std::string& text) override;
  void SetDownloadProgress(int32_t percent) override;
  void SetBurnProgress(int32_t percent) override;
  void SetBackupProgress(int32_t percent) override;
  void SetVerifyProgress(int32_t percent) override;
  void ShowMessage(const MessageBoxText& message) override;
  void Post(WorkerMessage message, const UpgradeJob& job, std::optional<std::string> first,
            std::optional<std::string> second) override;

 private:
  std::shared_ptr<WindowGate> gate_;
  WizardFrame* frame_;
};
