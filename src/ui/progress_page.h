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

  // Both bars and labels back to 0, both message lines empty.
  void ResetProgress();
  void SetDownloadProgress(int32_t percent);
  void SetBurnProgress(int32_t percent);
  void SetMessageLine1(const std::string& text);
  void SetMessageLine2(const std::string& text);

  const DialogControls& Controls() const { return controls_; }

 private:
  DialogControls controls_;
};
