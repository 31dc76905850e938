#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "image/settings.h"
#include "platform/port_choice.h"
#include "platform/serial_devices.h"
#include "wizard/port_list.h"
#include "wizard/views.h"
#include "wizard/wizard_pages.h"

// The port page: port, rate and parity, two status lines, where and why the port did not open,
// and "Dump". A job started from the wizard opens the port the lists show when it starts.
class PortPagePresenter {
 public:
  // Where the page learns which serial ports are present, and their COM numbers.
  using PortLister = std::function<std::vector<platform::NumberedPort>()>;

  // settings: the loaded setting.txt, which maps COM ports to devices. Without a lister, the
  // ports present on this system.
  PortPagePresenter(PortPageView& view, const UpgradeSettingsRecord& settings,
                    PortLister listPorts = nullptr);

  // Fills the lists (COM1, 115200, "Even" chosen; the rates end with "Auto") and empties the
  // status lines.
  void Start();
  void OnPortChosen(int32_t position);
  void OnRateChosen(int32_t position);
  void OnParityChosen(int32_t position);
  // Lists the ports again, the choice following its device: when an adapter came or went, and
  // whenever the page comes back.
  void RefreshPorts();
  void ListPortsWith(PortLister listPorts);

  // The port, rate and parity the lists show, with one stop bit (or auto rate).
  platform::PortChoice Choice() const;

  // Empties both status lines and the open failure, and enables "Dump".
  void ClearStatus();
  void SetStatusLine1(const std::string& text);
  void SetStatusLine2(const std::string& text);
  // The probe's next try: one more "." on status line 2.
  void AddProbeDot();
  const std::string& StatusLine2() const { return statusLine2_; }
  void ShowOpenFailure(const std::string& text);
  void EnableDump(bool enabled);
  void ShowListsAndDump(bool shown);

 private:
  void ShowChosenDevice();

  PortPageView& view_;
  PortLister listPorts_;
  std::vector<PortListItem> ports_;
  int32_t port_ = 0;
  int32_t rate_ = kFirstBaudItem;
  int32_t parity_ = kFirstParityItem;
  std::string statusLine2_;
};
