#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui_win32/dialog_window.h"
#include "ui_win32/upload_panel.h"
#include "wizard/views.h"
#include "wizard/wizard_presenter.h"

// The wizard's first page: port, rate and parity, two status lines and the "Dump" button, with
// the upload panel laid over it while an upload runs.
class PortPage final : public DialogWindow, public PortPageView {
 public:
  PortPage();

  // The page's window, hidden, in the frame, with what the user does on it going to wizard.
  void Create(HWND frame, WizardPresenter& wizard);

  void ShowPorts(const std::vector<PortListItem>& ports, int32_t chosen) override;
  void ShowList(LineList list, const std::vector<std::string>& items, int32_t chosen) override;
  void ShowChosenDevice(const std::string& text) override;
  void ShowStatusLine1(const std::string& text) override;
  void ShowStatusLine2(const std::string& text) override;
  void ShowOpenFailure(const std::string& text) override;
  void EnableDump(bool enabled) override;
  void ShowListsAndDump(bool shown) override;

  UploadPanel& Panel() { return panel_; }

 private:
  INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnSelectionChange(int32_t list);

  UploadPanel panel_;
  WizardPresenter* wizard_ = nullptr;
};
