#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "image/dialog_service.h"
#include "image/settings.h"
#include "protocol/link.h"
#include "ui_win32/chunk_page.h"
#include "ui_win32/dialog_window.h"
#include "ui_win32/port_page.h"
#include "ui_win32/progress_page.h"
#include "ui_win32/window_ui_thread.h"
#include "wizard/views.h"
#include "wizard/wizard_presenter.h"

// The wizard's frame as a native window: three pages on one spot and "Back", "Next" and "Exit",
// driven by the wizard's presenter. The jobs' final messages arrive as window messages 1034 to
// 1037.
class WizardFrame final : public DialogWindow, public FrameView {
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
  // After the frame has closed: waits at most limit for the jobs it started to stop; then any
  // still running give up their line. True when they had all stopped in time.
  bool FinishJobs(std::chrono::milliseconds limit);

  void ShowPage(WizardPage page) override;
  void EnableNext(bool enabled) override;
  void EnableBack(bool enabled) override;

 private:
  WizardFrame(DialogService& dialogs, WizardSetup setup);

  INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnInit();
  void AddMenuItems() const;
  void OpenProductionWindow();
  void SetIcons() const;
  bool OnCommand(int32_t id);
  bool OnSystemCommand(WPARAM command);
  void PaintMinimised() const;
  void Close();

  DialogService& dialogs_;
  // The production window's: the wizard's own settings, whatever its presenter does with them.
  const UpgradeSettingsRecord settings_;
  PortPage port_;
  ChunkPage chunks_;
  ProgressPage progress_;
  std::shared_ptr<WindowUiThread> ui_;
  WizardPresenter presenter_;
};
