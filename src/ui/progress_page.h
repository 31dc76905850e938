#pragma once

#include <QFrame>
#include <cstdint>
#include <string>

#include "ui/dialog_builder.h"
#include "wizard/views.h"

// The wizard's third page: the download, burn and verify bars with their percentages, and the
// two lines that tell the outcome.
class ProgressPage final : public QFrame, public ProgressPageView {
 public:
  explicit ProgressPage(QWidget& parent);

  void ShowProgress(ProgressBar bar, int32_t percent) override;
  void ShowVerifyBar(bool shown) override;
  void ShowMessageLine1(const std::string& text) override;
  void ShowMessageLine2(const std::string& text) override;

  const DialogControls& Controls() const { return controls_; }

 private:
  DialogControls controls_;
};
