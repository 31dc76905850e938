#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "image/dialog_service.h"
#include "image/settings.h"
#include "platform/port_choice.h"
#include "protocol/link.h"
#include "ui_win32/dialog_window.h"
#include "ui_win32/upload_panel.h"
#include "ui_win32/window_gate.h"
#include "workflow/wizard_pages.h"

// The wizard's first page: port, rate and parity, two status lines and the "Dump" button, with
// the upload panel laid over it while an upload runs. A job started from the wizard opens the
// port the lists show when it starts.
class PortPage final : public DialogWindow {
 public:
  // settings: the loaded setting.txt; line: where uploads run.
  PortPage(DialogService& dialogs, const UpgradeSettingsRecord& settings,
           std::shared_ptr<Link> line, std::shared_ptr<WindowGate> gate);

  // The page's window, hidden, in the frame; next: the frame's "Next".
  void Create(HWND frame, HWND next);
  // The port, rate and parity the lists show, with one stop bit.
  platform::PortChoice Choice() const;

  // Empties both status lines and enables "Dump".
  void ClearStatus();
  void SetStatusLine1(const std::string& text);
  void SetStatusLine2(const std::string& text);
  std::string StatusLine2() const;
  // Where and why the port did not open, under the lists; empty hides it.
  void SetOpenFailure(const std::string& text);

  // "Dump": asks for the upload file, then lets the upload panel take over.
  void OnDump();
  // Shows the button and the lists again once the upload panel has closed.
  void RestoreAfterUpload();

  // Lists the ports again, the choice following its device: when the page is shown and when an
  // adapter came or went.
  void RefreshPorts();

  UploadPanel& Panel() { return panel_; }

 private:
  INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  void FillLists();
  void ShowChosenDevice();
  void SetListsAndDumpVisible(bool visible);
  void OnSelectionChange(int32_t list);

  DialogService& dialogs_;
  const UpgradeSettingsRecord& settings_;
  std::shared_ptr<Link> line_;
  UploadPanel panel_;
  HWND next_ = nullptr;
  std::vector<PortListItem> portItems_;
  int32_t portListIndex_ = 0;
  int32_t baudListIndex_ = kFirstBaudItem;
  int32_t parityListIndex_ = kFirstParityItem;
};
