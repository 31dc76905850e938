#pragma once

#include <QWidget>
#include <cstdint>
#include <string>

#include "ui/dialog_builder.h"
#include "wizard/upload_presenter.h"
#include "wizard/views.h"

// The upload panel laid over the port page while the flash is dumped into a file.
class UploadPanel final : public QWidget, public UploadPanelView {
 public:
  explicit UploadPanel(QWidget& page);

  // "Finish" and "Cancel" go to the panel's presenter.
  void Wire(UploadPresenter& upload);

  void ShowPanel(bool shown) override;
  void ShowStep(UploadStep step, bool shown) override;
  void ShowMark(UploadStep mark, const std::string& text) override;
  void ShowUploadBar(bool shown) override;
  void ShowUploadProgress(int32_t percent) override;
  void ShowSavedFile(const std::string& text) override;
  void ShowFinishButton(bool finish) override;

  const DialogControls& Controls() const { return controls_; }

 private:
  DialogControls controls_;
};
