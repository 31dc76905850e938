/*
 * Shows the upload panel's controls on behalf of the upload presenter's view calls, and sends the
 * Finish and Cancel clicks back to it. Create must run first: it stores the presenter that
 * OnMessage calls and sets the bar's range. Each upload step is looked up in kUploadStepControls,
 * so ShowStep and ShowMark act on the same control.
 */
#include "ui_win32/upload_panel.h"

#include <commctrl.h>

#include "resources/dialog_templates.h"
#include "resources/resource_ids.h"

namespace {

// The step's value indexes the table, so every UploadStep value needs an entry in it.
int32_t StepControl(UploadStep step) {
  return kUploadStepControls[static_cast<size_t>(step)];
}

}  // namespace

UploadPanel::UploadPanel() : DialogWindow(kUploadPanelTemplate) {}

void UploadPanel::Create(HWND page, UploadPresenter& upload) {
  upload_ = &upload;
  CreateChild(page, 0);
  // The bar's range becomes 0 to 100, matching the percent that ShowUploadProgress passes on.
  SendMessageW(Control(kUploadBar), PBM_SETRANGE32, 0, 100);
}

void UploadPanel::ShowPanel(bool shown) {
  ShowWindow(shown);
  if (shown) {
    // Raised to the top of the z-order so the panel lies over the page's own controls.
    SetWindowPos(Window(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  }
}

void UploadPanel::ShowStep(UploadStep step, bool shown) {
  Show(StepControl(step), shown);
}

void UploadPanel::ShowMark(UploadStep mark, const std::string& text) {
  SetText(StepControl(mark), text);
}

void UploadPanel::ShowUploadBar(bool shown) {
  Show(kUploadBar, shown);
  Show(kUploadPercent, shown);
}

void UploadPanel::ShowUploadProgress(int32_t percent) {
  ShowPercent(kUploadBar, kUploadPercent, percent);
}

void UploadPanel::ShowSavedFile(const std::string& text) {
  SetText(kSavedPathText, text);
  // An empty path hides the line instead of leaving a blank one.
  Show(kSavedPathText, !text.empty());
}

void UploadPanel::ShowFinishButton(bool finish) {
  // Cancel and Finish swap places: exactly one of them is visible.
  Show(kCancelButton, !finish);
  Show(kFinishButton, finish);
}

INT_PTR UploadPanel::OnMessage(UINT message, WPARAM wParam, LPARAM /*lParam*/) {
  // Only button clicks are handled. Everything else returns FALSE, so the dialog manager's default
  // handling applies.
  if (message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED) {
    return FALSE;
  }
  switch (LOWORD(wParam)) {
    case kFinishButton:
      upload_->OnFinish();
      return TRUE;
    case kCancelButton:
      upload_->OnCancel();
      return TRUE;
    default:
      return FALSE;
  }
}
