#include "ui/upload_panel.h"

#include <QLabel>
#include <QProgressBar>
#include <array>

#include "resources/dialog_templates.h"
#include "resources/resource_ids.h"
#include "ui/percent.h"

namespace {

// The panel's step controls in the order the worker shows them.
constexpr std::array kStepControls = {kOpenPortStep, kOpenPortDone, kTestPortStep, kTestPortDone,
                                      kUploadStep,   kUploadDone,   kSaveStep,     kSaveDone};

int32_t StepControl(UploadStep step) {
  return kStepControls[static_cast<size_t>(step)];
}

// Each step is followed by its mark, whose control comes next.
bool IsMark(UploadStep step) {
  return static_cast<size_t>(step) % 2 == 1;
}

UploadStep MarkOf(UploadStep step) {
  return static_cast<UploadStep>(static_cast<int32_t>(step) + 1);
}

// The marks after a step: its caption in the panel's table, and the one a failure puts there.
constexpr const char* kFinishedMark = "Finished";
constexpr const char* kFailedMark = "Failed";

}  // namespace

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
  for (const int32_t id : kStepControls) {
    controls_.Get<QLabel>(id).hide();
  }
  controls_.Get<QProgressBar>(kUploadBar).hide();
  controls_.Get<QLabel>(kUploadPercent).hide();
  controls_.Get<QLabel>(kSavedPathText).hide();
  stepUnderWay_.reset();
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
  auto& label = controls_.Get<QLabel>(StepControl(step));
  if (IsMark(step)) {
    label.setText(QString::fromUtf8(kFinishedMark));
    stepUnderWay_.reset();
  } else {
    stepUnderWay_ = step;
  }
  label.show();
  if (step == UploadStep::SaveDataFinished) {
    auto& saved = controls_.Get<QLabel>(kSavedPathText);
    saved.setText(QStringLiteral("Saved to %1").arg(QString::fromStdString(path_)));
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
  if (stepUnderWay_) {
    auto& mark = controls_.Get<QLabel>(StepControl(MarkOf(*stepUnderWay_)));
    mark.setText(QString::fromUtf8(kFailedMark));
    mark.show();
    stepUnderWay_.reset();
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
