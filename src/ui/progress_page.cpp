#include "ui/progress_page.h"

#include <QLabel>
#include <QProgressBar>

#include "resources/dialog_templates.h"
#include "resources/resource_ids.h"
#include "ui/percent.h"

ProgressPage::ProgressPage(QWidget& parent)
    : QFrame(&parent), controls_(kProgressPageTemplate, *this, SinkPage(*this)) {
  for (const int32_t id : {kDownloadPercent, kBurnPercent, kVerifyPercent}) {
    MakeRoomForWidestPercent(controls_.Get<QLabel>(id));
  }
}

void ProgressPage::ResetProgress(bool verify) {
  for (const auto& [bar, label] :
       {std::pair{kDownloadBar, kDownloadPercent}, std::pair{kBurnBar, kBurnPercent},
        std::pair{kVerifyBar, kVerifyPercent}}) {
    auto& progress = controls_.Get<QProgressBar>(bar);
    auto& percent = controls_.Get<QLabel>(label);
    progress.show();
    progress.setRange(0, 100);
    percent.show();
    ShowPercent(progress, percent, 0);
  }
  for (const int32_t id : {kVerifyTitle, kVerifyBar, kVerifyPercent}) {
    controls_.Find(id)->setVisible(verify);
  }
  SetMessageLine1("");
  SetMessageLine2("");
}

void ProgressPage::SetDownloadProgress(int32_t percent) {
  ShowPercent(controls_.Get<QProgressBar>(kDownloadBar), controls_.Get<QLabel>(kDownloadPercent),
              percent);
}

void ProgressPage::SetBurnProgress(int32_t percent) {
  ShowPercent(controls_.Get<QProgressBar>(kBurnBar), controls_.Get<QLabel>(kBurnPercent), percent);
}

void ProgressPage::SetVerifyProgress(int32_t percent) {
  ShowPercent(controls_.Get<QProgressBar>(kVerifyBar), controls_.Get<QLabel>(kVerifyPercent),
              percent);
}

void ProgressPage::SetBackupProgress(int32_t percent) {
  SetMessageLine2(BackupProgressText(percent));
}

void ProgressPage::SetMessageLine1(const std::string& text) {
  controls_.Get<QLabel>(kMessageLine1).setText(QString::fromStdString(text));
}

void ProgressPage::SetMessageLine2(const std::string& text) {
  controls_.Get<QLabel>(kMessageLine2).setText(QString::fromStdString(text));
}
