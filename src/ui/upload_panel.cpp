/*
 * Qt form of the upload panel: it starts hidden over its page, and the presenter drives it through
 * the UploadPanelView calls, showing steps, marks, a 0 to 100 bar with its percent label, the
 * saved path and either Cancel or Finish.
 */
#include "ui/upload_panel.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "resources/dialog_templates.h"
#include "resources/resource_ids.h"
#include "ui/percent.h"

namespace {

// The step's enum value indexes kUploadStepControls, so the table's order must follow
// UploadStep's.
int32_t StepControl(UploadStep step) {
  return kUploadStepControls[static_cast<size_t>(step)];
}

}  // namespace

UploadPanel::UploadPanel(QWidget& page) : QWidget(&page), controls_(kUploadPanelTemplate, *this) {
  // The panel paints its own background, so the page's controls beneath it don't show through.
  setAutoFillBackground(true);
  controls_.Get<QProgressBar>(kUploadBar).setRange(0, 100);
  MakeRoomForWidestPercent(controls_.Get<QLabel>(kUploadPercent));
  hide();
}

void UploadPanel::Wire(UploadPresenter& upload) {
  connect(&controls_.Get<QPushButton>(kFinishButton), &QPushButton::clicked, this,
          [&upload] { upload.OnFinish(); });
  connect(&controls_.Get<QPushButton>(kCancelButton), &QPushButton::clicked, this,
          [&upload] { upload.OnCancel(); });
}

void UploadPanel::ShowPanel(bool shown) {
  setVisible(shown);
  if (shown) {
    // Brings the panel above the page's other children, which it lies over.
    raise();
  }
}

void UploadPanel::ShowStep(UploadStep step, bool shown) {
  controls_.Find(StepControl(step))->setVisible(shown);
}

void UploadPanel::ShowMark(UploadStep mark, const std::string& text) {
  controls_.Get<QLabel>(StepControl(mark)).setText(QString::fromStdString(text));
}

void UploadPanel::ShowUploadBar(bool shown) {
  controls_.Find(kUploadBar)->setVisible(shown);
  controls_.Find(kUploadPercent)->setVisible(shown);
}

void UploadPanel::ShowUploadProgress(int32_t percent) {
  ShowPercent(controls_.Get<QProgressBar>(kUploadBar), controls_.Get<QLabel>(kUploadPercent),
              percent);
}

void UploadPanel::ShowSavedFile(const std::string& text) {
  auto& saved = controls_.Get<QLabel>(kSavedPathText);
  saved.setText(QString::fromStdString(text));
  // An empty path hides the label.
  saved.setVisible(!text.empty());
}

void UploadPanel::ShowFinishButton(bool finish) {
  // Cancel and Finish share the spot: one of them is visible at a time.
  controls_.Find(kCancelButton)->setVisible(!finish);
  controls_.Find(kFinishButton)->setVisible(finish);
}
