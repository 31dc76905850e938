#pragma once

#include <QDialog>
#include <QPushButton>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "image/dialog_service.h"
#include "image/settings.h"
#include "ui/chunk_page.h"
#include "ui/dialog_builder.h"
#include "ui/port_page.h"
#include "ui/progress_page.h"
#include "ui/ui_gate.h"
#include "workflow/connect_worker.h"
#include "workflow/job_line.h"
#include "workflow/upgrade_job.h"
#include "workflow/view_channel.h"
#include "workflow/wizard_pages.h"
#include "workflow/worker_thread.h"

class WorkerEvent;

// The wizard: three pages on one spot, "Back", "Next" and "Exit", the connect and download
// workers it starts on its line, and the handlers of their final messages.
class UpgradeWizard final : public QDialog {
 public:
  // Reads the first setting.txt of settingsPlaces first. Without a valid one the user is told
  // "Fail to Read setting.txt" and where it was looked for, and there is no wizard; when there
  // was none at all, the user is offered their own with safe defaults. Its jobs run on line,
  // or on this system's serial driver when none is given.
  static std::unique_ptr<UpgradeWizard> Create(
      DialogService& dialogs, std::shared_ptr<Link> line = nullptr,
      const std::vector<std::string>& settingsPlaces = SettingsPlaces());
  ~UpgradeWizard() override;

  int32_t CurrentPage() const;
  bool DownloadFinished() const { return machine_.State() == WizardState::DownloadFinished; }
  PortPage& Port() { return *portPage_; }
  ChunkPage& Chunks() { return *chunkPage_; }
  ProgressPage& Progress() { return *progressPage_; }
  // What the last connect learnt of the target.
  UpgradeJob& Job() { return job_; }
  DialogService& Dialogs() { return dialogs_; }
  QPushButton& BackButton() const;
  QPushButton& NextButton() const;
  QPushButton& ExitButton() const;

  void OnNext();
  void OnBack();
  void ShowAbout();
  // After the window has closed: waits at most limit for the workers it started to stop at
  // their next check; true when they all have, and the line is then ready for other jobs.
  bool WaitForWorkers(std::chrono::milliseconds limit);
  // Closes the wizard and waits until every worker it started has ended, leaving the line
  // ready for other jobs (tests).
  void CloseAndJoinWorkers();

  // The OK command (Enter with no default button) is ignored.
  void accept() override {}
  // Closing detaches the workers' views at once and asks the running job to stop.
  void done(int result) override;

 protected:
  bool event(QEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  UpgradeWizard(DialogService& dialogs, UpgradeSettingsRecord settings, std::shared_ptr<Link> line);

  void Handle(WizardInput input, const WorkerEvent* message = nullptr);
  // Carries out a step's action; false when it refuses the step.
  bool Perform(WizardAction action, const WorkerEvent* message);
  void StartConnect();
  // Where and why the port did not open, when that is what failed.
  void EndFailedConnect();
  void ShowChunkPage(const WorkerEvent& message);
  bool StartDownload();
  void ShowOutcome(const WorkerEvent& message);
  void ShowOnly(int32_t page);
  void ApplyButtons(const WizardButtons& buttons);
  WorkerFrame FrameForJob(ChunkChoice choice);

  DialogService& dialogs_;
  UpgradeSettingsRecord settings_;
  std::shared_ptr<Link> line_;
  std::shared_ptr<UiGate> gate_;
  UpgradeJob job_;
  DialogControls controls_;
  PortPage* portPage_;
  ChunkPage* chunkPage_;
  ProgressPage* progressPage_;
  std::shared_ptr<WizardChannel> view_;
  WorkerThread worker_;
  WizardMachine machine_;
};

// The wizard as a connect or download worker reaches it: every call runs on the user-interface
// thread while the worker waits, and does nothing once the wizard has gone.
class QtWizardView final : public WizardView {
 public:
  QtWizardView(std::shared_ptr<UiGate> gate, UpgradeWizard& wizard)
      : gate_(std::move(gate)), wizard_(&wizard) {}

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
  std::shared_ptr<UiGate> gate_;
  UpgradeWizard* wizard_;
};
