#pragma once

#include <cstdint>
#include <string>

#include "ui_win32/dialog_window.h"
#include "wizard/views.h"

// The wizard's third page: the download, burn and verify bars with their percentages, and the
// two lines that tell the outcome.
class ProgressPage final : public DialogWindow, public ProgressPageView {
 public:
  ProgressPage();

  // The page's window, hidden, in the frame.
  void Create(HWND frame);

  void ShowProgress(ProgressBar bar, int32_t percent) override;
  void ShowVerifyBar(bool shown) override;
  void ShowMessageLine1(const std::string& text) override;
  void ShowMessageLine2(const std::string& text) override;

 private:
  INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
};
