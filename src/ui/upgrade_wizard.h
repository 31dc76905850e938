#pragma once

#include <QDialog>
#include <QPushButton>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "image/dialog_service.h"
#include "ui/chunk_page.h"
#include "ui/dialog_builder.h"
#include "ui/port_page.h"
#include "ui/progress_page.h"
#include "ui/ui_gate.h"
#include "workflow/upgrade_job.h"
#include "workflow/view_link.h"
#include "workflow/worker_thread.h"

// The fixed title of the wizard's window.
inline constexpr const char* kWizardTitle = "stbflash - STB Upgrade Tool (2026-12)";

// The wizard: three pages on one spot, "Back", "Next" and "Exit", the connect and download
// workers it starts, and the handlers of their final messages.
class UpgradeWizard final : public QDialog {
 public:
  // Reads setting.txt first. Without a valid one the user is told "Fail to Read setting.txt"
  // and there is no wizard.
  static std::unique_ptr<UpgradeWizard> Create(DialogService& dialogs);
  ~UpgradeWizard() override;

  int32_t CurrentPage() const { return currentPage_; }
  bool DownloadFinished() const { return downloadFinished_; }
  PortPage& Port() { return *portPage_; }
  ChunkPage& Chunks() { return *chunkPage_; }
  ProgressPage& Progress() { return *progressPage_; }
  UpgradeJob& Job() { return *job_; }
  DialogService& Dialogs() { return dialogs_; }
  QPushButton& BackButton() const;
  QPushButton& NextButton() const;
  QPushButton& ExitButton() const;

  void OnNext();
  void OnBack();
  void ShowAbout();
  // Closes the wizard and waits until every worker it started has ended (tests; the program
  // itself never waits for a worker).
  void CloseAndJoinWorkers();

  // The OK command (Enter with no default button) is ignored.
  void accept() override {}
  void done(int result) override;

 protected:
  bool event(QEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  explicit UpgradeWizard(DialogService& dialogs);

  void OnConnectFailed();
  void OnConnectDone();
  void OnDownloadFailed(const std::optional<std::string>& text);
  void OnDownloadDone(const std::optional<std::string>& first,
                      const std::optional<std::string>& second);
  void EndDownload();
  void ShowPage(QWidget& hide, QWidget& show);

  DialogService& dialogs_;
  std::shared_ptr<UiGate> gate_;
  std::shared_ptr<UpgradeJob> job_;
  DialogControls controls_;
  PortPage* portPage_;
  ChunkPage* chunkPage_;
  ProgressPage* progressPage_;
  std::shared_ptr<WizardLink> link_;
  WorkerThread worker_;
  int32_t currentPage_ = 0;
  bool downloadFinished_ = false;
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
  void ShowMessage(const MessageBoxText& message) override;
  void Post(WorkerMessage message, std::optional<std::string> first,
            std::optional<std::string> second) override;

 private:
  std::shared_ptr<UiGate> gate_;
  UpgradeWizard* wizard_;
};
