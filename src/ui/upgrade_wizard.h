#pragma once

#include <QDialog>
#include <QPushButton>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "image/dialog_service.h"
#include "image/settings.h"
#include "protocol/link.h"
#include "ui/chunk_page.h"
#include "ui/dialog_builder.h"
#include "ui/port_page.h"
#include "ui/progress_page.h"
#include "ui/qt_ui_thread.h"
#include "wizard/views.h"
#include "wizard/wizard_presenter.h"

// The wizard's frame in Qt: three pages on one spot and "Back", "Next" and "Exit", driven by the
// wizard's presenter.
class UpgradeWizard final : public QDialog, public FrameView {
 public:
  // Reads the first setting.txt of settingsPlaces first. Without a valid one the user is told
  // "Fail to Read setting.txt" and where it was looked for, and there is no wizard; when there
  // was none at all, the user is offered their own with safe defaults. Its jobs run on line,
  // or on this system's serial driver when none is given.
  static std::unique_ptr<UpgradeWizard> Create(
      DialogService& dialogs, std::shared_ptr<Link> line = nullptr,
      const std::vector<std::string>& settingsPlaces = SettingsPlaces());
  ~UpgradeWizard() override;

  void ShowPage(WizardPage page) override;
  void EnableNext(bool enabled) override;
  void EnableBack(bool enabled) override;

  WizardPresenter& Presenter() { return presenter_; }
  PortPage& Port() { return *portPage_; }
  ChunkPage& Chunks() { return *chunkPage_; }
  ProgressPage& Progress() { return *progressPage_; }
  QPushButton& BackButton() const;
  QPushButton& NextButton() const;
  QPushButton& ExitButton() const;

  void ShowAbout();
  // The production window on the ports present, modal over the wizard; the pages stay as they
  // are.
  void ShowProduction();
  // After the window has closed: waits at most limit for the jobs it started to stop; then any
  // still running give up their line. True when they had all stopped in time.
  bool FinishJobs(std::chrono::milliseconds limit);

  // The OK command (Enter with no default button) is ignored.
  void accept() override {}
  // Closing cuts the jobs off from the window at once and asks them to stop.
  void done(int result) override;

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  UpgradeWizard(DialogService& dialogs, WizardSetup setup);

  DialogService& dialogs_;
  // What the production window runs its bench with.
  const UpgradeSettingsRecord settings_;
  DialogControls controls_;
  PortPage* portPage_;
  ChunkPage* chunkPage_;
  ProgressPage* progressPage_;
  std::shared_ptr<QtUiThread> ui_;
  WizardPresenter presenter_;
};
