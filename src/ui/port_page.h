#pragma once

#include <QFrame>
#include <QPushButton>
#include <QSocketNotifier>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/device_watch.h"
#include "ui/dialog_builder.h"
#include "ui/upload_panel.h"
#include "wizard/views.h"
#include "wizard/wizard_presenter.h"

// The wizard's first page: port, rate and parity, two status lines and the "Dump" button, with
// the upload panel laid over it while an upload runs.
class PortPage final : public QFrame, public PortPageView {
 public:
  explicit PortPage(QWidget& parent);

  // What the user does on the page goes to the wizard's presenters.
  void Wire(WizardPresenter& wizard);

  void ShowPorts(const std::vector<PortListItem>& ports, int32_t chosen) override;
  void ShowList(LineList list, const std::vector<std::string>& items, int32_t chosen) override;
  void ShowChosenDevice(const std::string& text) override;
  void ShowStatusLine1(const std::string& text) override;
  void ShowStatusLine2(const std::string& text) override;
  void ShowOpenFailure(const std::string& text) override;
  void EnableDump(bool enabled) override;
  void ShowListsAndDump(bool shown) override;

  // Where an item of the port list keeps the text the open list shows for it.
  static constexpr int kOpenListTextRole = Qt::UserRole + 1;

  QPushButton& DumpButton() const;
  UploadPanel& Panel() { return *panel_; }
  const DialogControls& Controls() const { return controls_; }

 private:
  void WatchAdapters(PortPagePresenter& port);

  DialogControls controls_;
  UploadPanel* panel_;
  platform::SerialDeviceWatch adapterWatch_;
  // After the watch: gone before the descriptor it watches is closed.
  std::unique_ptr<QSocketNotifier> adapterNotifier_;
};
