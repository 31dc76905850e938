#include "ui_win32/upload_panel.h"

#include <commctrl.h>

#include "resources/dialog_templates.h"
#include "resources/resource_ids.h"
#include "workflow/wizard_pages.h"

UploadPanel::UploadPanel(DialogService& dialogs, std::shared_ptr<WindowGate> gate,
                         std::function<void()> onClosed)
    : DialogWindow(kUploadPanelTemplate),
      dialogs_(dialogs),
      gate_(std::move(gate)),
      onClosed_(std::move(onClosed)) {}

void UploadPanel::Create(HWND page, HWND next) {
  next_ = next;
  CreateChild(page, 0);
}

void UploadPanel::StartUpload(const std::string& path, std::shared_ptr<Link> line,
                              const platform::PortChoice& port) {
  path_ = path;
  ResetSteps();
  ShowWindow(true);
  SetWindowPos(Window(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EnableWindow(next_, FALSE);
  if (upload_) {
    upload_->Detach();  // an upload still ending after "Cancel" no longer reaches the panel
  }
  upload_ = std::make_shared<UploadJob>(path, std::move(line), port,
                                        std::make_shared<Win32UploadView>(gate_, *this));
  upload_->StartUpload();
}

void UploadPanel::ResetSteps() {
  Show(kCancelButton, true);
  Show(kFinishButton, false);
  for (const UploadStep step : kUploadSteps) {
    Show(UploadStepControl(step), false);
  }
  Show(kUploadBar, false);
  Show(kUploadPercent, false);
  Show(kSavedPathText, false);
  stepUnderWay_.Reset();
}

void UploadPanel::OnFinish() {
  ShowWindow(false);
  onClosed_();
  EnableWindow(next_, TRUE);
}

void UploadPanel::OnCancel() {
  if (upload_) {
    upload_->Cancel();
  }
  OnFinish();
}

void UploadPanel::ShowStep(UploadStep step) {
  if (IsStepMark(step)) {
    SetText(UploadStepControl(step), kStepFinishedMark);
  }
  stepUnderWay_.Shown(step);
  Show(UploadStepControl(step), true);
  if (step == UploadStep::SaveDataFinished) {
    SetText(kSavedPathText, SavedFileText(path_));
    Show(kSavedPathText, true);
  }
  if (step == UploadStep::StartUpload) {
    Show(kUploadBar, true);
    Show(kUploadPercent, true);
    ShowPercent(kUploadBar, kUploadPercent, 0);
    SendMessageW(Control(kUploadBar), PBM_SETRANGE32, 0, 100);
  }
}

void UploadPanel::SetUploadProgress(int32_t percent) {
  ShowPercent(kUploadBar, kUploadPercent, percent);
}

void UploadPanel::ShowFailure(const MessageBoxText& message) {
  if (const std::optional<UploadStep> mark = stepUnderWay_.TakeFailedMark()) {
    SetText(UploadStepControl(*mark), kStepFailedMark);
    Show(UploadStepControl(*mark), true);
  }
  dialogs_.ShowMessage(message);
}

void UploadPanel::ShowFinishButton() {
  Show(kCancelButton, false);
  Show(kFinishButton, true);
}

INT_PTR UploadPanel::OnMessage(UINT message, WPARAM wParam, LPARAM /*lParam*/) {
  if (message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED) {
    return FALSE;
  }
  switch (LOWORD(wParam)) {
    case kFinishButton:
      OnFinish();
      return TRUE;
    case kCancelButton:
      OnCancel();
      return TRUE;
    default:
      return FALSE;
  }
}

void Win32UploadView::ShowStep(UploadStep step) {
  gate_->Run([panel = panel_, step] { panel->ShowStep(step); });
}

void Win32UploadView::SetUploadProgress(int32_t percent) {
  gate_->Run([panel = panel_, percent] { panel->SetUploadProgress(percent); });
}

void Win32UploadView::ShowMessage(const MessageBoxText& message) {
  gate_->Run([panel = panel_, message] { panel->ShowFailure(message); });
}

void Win32UploadView::ShowFinishButton() {
  gate_->Run([panel = panel_] { panel->ShowFinishButton(); });
}
