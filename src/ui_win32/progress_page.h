#pragma once

#include <cstdint>
#include <string>

#include "ui_win32/dialog_window.h"

// The wizard's third page: the download and burn bars with their percentages, and the two
// lines that tell the outcome.
class ProgressPage final : public DialogWindow {
 public:
  ProgressPage();

  // The page's window, hidden, in the frame.
  void Create(HWND frame);
  // Every bar and label back to 0, both message lines empty; the verify bar shown only when the
  // download is to verify.
  void ResetProgress(bool verify);
  void SetDownloadProgress(int32_t percent);
  void SetBurnProgress(int32_t percent);
  void SetVerifyProgress(int32_t percent);
  // The copy of the flash taken before the download, on the second message line.
  void SetBackupProgress(int32_t percent);
  void SetMessageLine1(const std::string& text);
  void SetMessageLine2(const std::string& text);

 private:
  INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
};
