#pragma once

#include <QFrame>
#include <cstdint>
#include <string>

#include "ui/dialog_builder.h"

// The wizard's third page: the download and burn bars with their percentages, and the two
// lines that tell the outcome.
class ProgressPage final : public QFrame {
 public:
  explicit ProgressPage(QWidget& parent);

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

  const DialogControls& Controls() const { return controls_; }

 private:
  DialogControls controls_;
};
