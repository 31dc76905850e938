#include "ui/upload_panel.h"

#include <QLabel>
#include <QProgressBar>

#include "resources/dialog_templates.h"
#include "resources/resource_ids.h"
#include "ui/percent.h"
#include "workflow/wizard_pages.h"

UploadPanel::UploadPanel(QWidget& page, DialogService& dialogs, QPushButton& wizardNext,
                         std::shared_ptr<UiGate> gate, std::function<void()> onClosed)
    : QWidget(&page),
      dialogs_(dialogs),
      wizardNext_(wizardNext),
      gate_(std::move(gate)),
      onClosed_(std::move(onClosed)),
      controls_(kUploadPanelTemplate, *this) {
  setAutoFillBackground(true);
  MakeRoomForWidestPercent(controls_.Get<QLabel>(kUploadPercent));
  hide();
  connect(&controls_.Get<QPushButton>(kFinishButton), &QPushButton::clicked, this,
          &UploadPanel::OnFinish);
  connect(&controls_.Get<QPushButton>(kCancelButton), &QPushButton::clicked, this,
          &UploadPanel::OnCancel);
}

void UploadPanel::StartUpload(const std::string& path, std::shared_ptr<Link> line,
                              const platform::PortChoice& port) {
  path_ = path;
  ResetSteps();
  show();
  raise();
  wizardNext_.setEnabled(false);
  if (upload_) {
    upload_->Detach();  // an upload still ending after "Cancel" no longer reaches the panel
  }
  upload_ = std::make_shared<UploadJob>(path, std::move(line), port,
                                        std::make_shared<QtUploadView>(gate_, *this));
  upload_->StartUpload();
}

void UploadPanel::ResetSteps() {
  controls_.Get<QPushButton>(kCancelButton).show();
  controls_.Get<QPushButton>(kFinishButton).hide();
  for (const UploadStep step : kUploadSteps) {
    controls_.Get<QLabel>(UploadStepControl(step)).hide();
  }
  controls_.Get<QProgressBar>(kUploadBar).hide();
  controls_.Get<QLabel>(kUploadPercent).hide();
  controls_.Get<QLabel>(kSavedPathText).hide();
  stepUnderWay_.Reset();
}

void UploadPanel::OnFinish() {
  hide();
  onClosed_();
  wizardNext_.setEnabled(true);
}

void UploadPanel::OnCancel() {
  if (upload_) {
    upload_->Cancel();
  }
  OnFinish();
}

void UploadPanel::ShowStep(UploadStep step) {
  auto& label = controls_.Get<QLabel>(UploadStepControl(step));
  if (IsStepMark(step)) {
    label.setText(QString::fromUtf8(kStepFinishedMark));
  }
  stepUnderWay_.Shown(step);
  label.show();
  if (step == UploadStep::SaveDataFinished) {
    auto& saved = controls_.Get<QLabel>(kSavedPathText);
    saved.setText(QString::fromStdString(SavedFileText(path_)));
    saved.show();
  }
  if (step == UploadStep::StartUpload) {
    auto& bar = controls_.Get<QProgressBar>(kUploadBar);
    auto& percent = controls_.Get<QLabel>(kUploadPercent);
    bar.show();
    percent.show();
    ShowPercent(bar, percent, 0);
    bar.setRange(0, 100);
  }
}

void UploadPanel::SetUploadProgress(int32_t percent) {
  ShowPercent(controls_.Get<QProgressBar>(kUploadBar), controls_.Get<QLabel>(kUploadPercent),
              percent);
}

void UploadPanel::ShowFailure(const MessageBoxText& message) {
  if (const std::optional<UploadStep> mark = stepUnderWay_.TakeFailedMark()) {
    auto& label = controls_.Get<QLabel>(UploadStepControl(*mark));
    label.setText(QString::fromUtf8(kStepFailedMark));
    label.show();
  }
  dialogs_.ShowMessage(message);
}

void UploadPanel::ShowFinishButton() {
  controls_.Get<QPushButton>(kCancelButton).hide();
  controls_.Get<QPushButton>(kFinishButton).show();
}

void QtUploadView::ShowStep(UploadStep step) {
  gate_->Run([panel = panel_, step] { panel->ShowStep(step); });
}

void QtUploadView::SetUploadProgress(int32_t percent) {
  gate_->Run([panel = panel_, percent] { panel->SetUploadProgress(percent); });
}

void QtUploadView::ShowMessage(const MessageBoxText& message) {
  gate_->Run([panel = panel_, message] { panel->ShowFailure(message); });
}

void QtUploadView::ShowFinishButton() {
  gate_->Run([panel = panel_] { panel->ShowFinishButton(); });
}
