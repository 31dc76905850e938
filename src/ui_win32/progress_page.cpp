/*
 * Shows the wizard's progress page: bars with percent labels taken from kProgressBarControls, a
 * verify bar that can be hidden, and two message lines, all set by the presenter through the view
 * methods.
 */
#include "ui_win32/progress_page.h"

#include <commctrl.h>

#include "resources/dialog_templates.h"
#include "resources/resource_ids.h"

ProgressPage::ProgressPage() : DialogWindow(kProgressPageTemplate) {}

void ProgressPage::Create(HWND frame) {
  CreateChild(frame, WS_EX_CLIENTEDGE);
  for (const BarControls& bar : kProgressBarControls) {
    // Each bar's range is set to 0 to 100, so a percent maps straight onto its position.
    SendMessageW(Control(bar.bar), PBM_SETRANGE32, 0, 100);
  }
}

void ProgressPage::ShowProgress(ProgressBar bar, int32_t percent) {
  // The bar's enum value indexes kProgressBarControls directly, so the enum's order must match the
  // table's.
  const BarControls& controls = kProgressBarControls[static_cast<size_t>(bar)];
  ShowPercent(controls.bar, controls.label, percent);
}

void ProgressPage::ShowVerifyBar(bool shown) {
  for (const int32_t id : {kVerifyTitle, kVerifyBar, kVerifyPercent}) {
    Show(id, shown);
  }
}

void ProgressPage::ShowMessageLine1(const std::string& text) {
  SetText(kMessageLine1, text);
}

void ProgressPage::ShowMessageLine2(const std::string& text) {
  SetText(kMessageLine2, text);
}

INT_PTR ProgressPage::OnMessage(UINT message, WPARAM wParam, LPARAM /*lParam*/) {
  // The OK command is ignored; nothing else is the page's own.
  return message == WM_COMMAND && LOWORD(wParam) == IDOK ? TRUE : FALSE;
}
