#pragma once

#include <cstdint>
#include <string>

#include "ui_win32/dialog_window.h"
#include "wizard/upload_presenter.h"
#include "wizard/views.h"

// The upload panel laid over the port page while the flash is dumped into a file.
class UploadPanel final : public DialogWindow, public UploadPanelView {
 public:
  UploadPanel();

  // The panel's window, hidden, over the page, with "Finish" and "Cancel" going to upload.
  void Create(HWND page, UploadPresenter& upload);

  void ShowPanel(bool shown) override;
  void ShowStep(UploadStep step, bool shown) override;
  void ShowMark(UploadStep mark, const std::string& text) override;
  void ShowUploadBar(bool shown) override;
  void ShowUploadProgress(int32_t percent) override;
  void ShowSavedFile(const std::string& text) override;
  void ShowFinishButton(bool finish) override;

 private:
  INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

  UploadPresenter* upload_ = nullptr;
};
