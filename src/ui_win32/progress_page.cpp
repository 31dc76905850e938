#include "ui_win32/progress_page.h"

#include <commctrl.h>

#include <utility>

#include "resources/dialog_templates.h"
#include "resources/resource_ids.h"
#include "workflow/wizard_pages.h"

namespace {

constexpr std::pair<int32_t, int32_t> kBars[] = {
    {kDownloadBar, kDownloadPercent}, {kBurnBar, kBurnPercent}, {kVerifyBar, kVerifyPercent}};

}  // namespace

ProgressPage::ProgressPage() : DialogWindow(kProgressPageTemplate) {}

void ProgressPage::Create(HWND frame) {
  CreateChild(frame, WS_EX_CLIENTEDGE);
}

void ProgressPage::ResetProgress(bool verify) {
  for (const auto& [bar, label] : kBars) {
    Show(bar, true);
    SendMessageW(Control(bar), PBM_SETRANGE32, 0, 100);
    Show(label, true);
    ShowPercent(bar, label, 0);
  }
  for (const int32_t id : {kVerifyTitle, kVerifyBar, kVerifyPercent}) {
    Show(id, verify);
  }
  SetMessageLine1("");
  SetMessageLine2("");
}

void ProgressPage::SetDownloadProgress(int32_t percent) {
  ShowPercent(kDownloadBar, kDownloadPercent, percent);
}

void ProgressPage::SetBurnProgress(int32_t percent) {
  ShowPercent(kBurnBar, kBurnPercent, percent);
}

void ProgressPage::SetVerifyProgress(int32_t percent) {
  ShowPercent(kVerifyBar, kVerifyPercent, percent);
}

void ProgressPage::SetBackupProgress(int32_t percent) {
  SetMessageLine2(BackupProgressText(percent));
}

void ProgressPage::SetMessageLine1(const std::string& text) {
  SetText(kMessageLine1, text);
}

void ProgressPage::SetMessageLine2(const std::string& text) {
  SetText(kMessageLine2, text);
}

INT_PTR ProgressPage::OnMessage(UINT message, WPARAM wParam, LPARAM /*lParam*/) {
  // The OK command is ignored; nothing else is the page's own.
  return message == WM_COMMAND && LOWORD(wParam) == IDOK ? TRUE : FALSE;
}
