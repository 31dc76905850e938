#pragma once

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QSocketNotifier>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "image/dialog_service.h"
#include "image/settings.h"
#include "platform/device_watch.h"
#include "ui/dialog_builder.h"
#include "ui/upload_panel.h"
#include "workflow/job_line.h"
#include "workflow/port_list.h"
#include "workflow/wizard_pages.h"

// The wizard's first page: port, rate and parity, two status lines and the "Dump" button, with
// the upload panel laid over it while an upload runs. A job started from the wizard opens the
// port the lists show when it starts.
class PortPage final : public QFrame {
 public:
  // settings: the loaded setting.txt, which maps COM ports to devices; line: where uploads run.
  PortPage(QWidget& parent, DialogService& dialogs, const UpgradeSettingsRecord& settings,
           std::shared_ptr<Link> line, QPushButton& wizardNext, std::shared_ptr<UiGate> gate);

  // The port, rate and parity the lists show, with one stop bit.
  platform::PortChoice Choice() const;

  // Empties both status lines and enables "Dump".
  void ClearStatus();
  void SetStatusLine1(const std::string& text);
  void SetStatusLine2(const std::string& text);
  std::string StatusLine2() const;
  // Where and why the port did not open, under the lists; empty hides it.
  void SetOpenFailure(const std::string& text);
  QPushButton& DumpButton() const;

  // "Dump": asks for the upload file, then lets the upload panel take over.
  void OnDump();
  // Shows the button and the lists again once the upload panel has closed.
  void RestoreAfterUpload();

  // Lists the ports again, keeping the chosen number: after an adapter came or went.
  void RefreshPorts();
  // Where an item of the port list keeps the text the open list shows for it.
  static constexpr int kOpenListTextRole = Qt::UserRole + 1;

  // Where the page learns which serial devices are present (the system, unless a test says).
  using DeviceLister = std::function<std::vector<platform::SerialDevice>()>;
  void ListDevicesWith(DeviceLister lister);

  UploadPanel& Panel() { return *panel_; }
  const DialogControls& Controls() const { return controls_; }

 private:
  void showEvent(QShowEvent* event) override;
  void FillLists();
  void WatchAdapters();
  void ShowChosenDevice();
  void SetListsAndDumpVisible(bool visible);
  void OnPortChosen(int position);
  void OnBaudChosen(int position);
  void OnParityChosen(int position);

  DialogService& dialogs_;
  const UpgradeSettingsRecord& settings_;
  std::shared_ptr<Link> line_;
  DialogControls controls_;
  UploadPanel* panel_;
  DeviceLister listDevices_ = platform::ListSerialDevices;
  std::vector<PortListItem> portItems_;
  platform::SerialDeviceWatch adapterWatch_;
  // After the watch: gone before the descriptor it watches is closed.
  std::unique_ptr<QSocketNotifier> adapterNotifier_;
  int32_t portListIndex_ = 0;
  int32_t baudListIndex_ = kFirstBaudItem;
  int32_t parityListIndex_ = kFirstParityItem;
};
