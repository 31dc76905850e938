/*
 * Builds the progress page from its template. Each ProgressBar value picks a bar and its percent
 * label through kProgressBarControls. Labels are widened up front, so a growing percent does not
 * shift the layout.
 */
#include "ui/progress_page.h"

#include <QLabel>
#include <QProgressBar>

#include "resources/dialog_templates.h"
#include "resources/resource_ids.h"
#include "ui/percent.h"

ProgressPage::ProgressPage(QWidget& parent)
    : QFrame(&parent), controls_(kProgressPageTemplate, *this, SinkPage(*this)) {
  for (const BarControls& bar : kProgressBarControls) {
    // A range of 0 to 100 lets a percent go to the bar unscaled.
    controls_.Get<QProgressBar>(bar.bar).setRange(0, 100);
    MakeRoomForWidestPercent(controls_.Get<QLabel>(bar.label));
  }
}

void ProgressPage::ShowProgress(ProgressBar bar, int32_t percent) {
  // The enum's value indexes kProgressBarControls, so the two must list the bars in the same
  // order.
  const BarControls& controls = kProgressBarControls[static_cast<size_t>(bar)];
  ShowPercent(controls_.Get<QProgressBar>(controls.bar), controls_.Get<QLabel>(controls.label),
              percent);
}

void ProgressPage::ShowVerifyBar(bool shown) {
  // The verify title, bar and percent are shown and hidden together.
  for (const int32_t id : {kVerifyTitle, kVerifyBar, kVerifyPercent}) {
    controls_.Find(id)->setVisible(shown);
  }
}

void ProgressPage::ShowMessageLine1(const std::string& text) {
  controls_.Get<QLabel>(kMessageLine1).setText(QString::fromStdString(text));
}

void ProgressPage::ShowMessageLine2(const std::string& text) {
  controls_.Get<QLabel>(kMessageLine2).setText(QString::fromStdString(text));
}
