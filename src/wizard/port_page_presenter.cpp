/*
 * Drives the port page: it fills the rate, parity and port lists, keeps the positions chosen in
 * them, and passes status text to the view. Port rows come from a lister function that can be
 * swapped at any time, and RefreshPorts rebuilds them while keeping the choice on its device.
 * Choice turns the three positions into what a job opens.
 */
#include "wizard/port_page_presenter.h"

namespace {

bool Within(int32_t position, size_t count) {
  return position >= 0 && static_cast<size_t>(position) < count;
}

}  // namespace

PortPagePresenter::PortPagePresenter(PortPageView& view, const UpgradeSettingsRecord& settings,
                                     PortLister listPorts)
    : view_(view), listPorts_(std::move(listPorts)) {
  if (!listPorts_) {
    // The default lister holds settings by reference, so the record passed in must outlive the
    // presenter.
    listPorts_ = [&settings] { return platform::PresentPorts(settings.text); };
  }
}

void PortPagePresenter::Start() {
  std::vector<std::string> rates;
  for (const uint32_t rate : BaudRates) {
    rates.push_back(std::to_string(rate));
  }
  rates.emplace_back(kAutoRateText);
  view_.ShowList(LineList::Rate, rates, rate_);
  view_.ShowList(LineList::Parity, {ParityNames.begin(), ParityNames.end()}, parity_);
  RefreshPorts();
  SetStatusLine1("");
  SetStatusLine2("");
}

void PortPagePresenter::RefreshPorts() {
  std::vector<PortListItem> ports = PortListItems(listPorts_());
  // The old rows are still in ports_ here, and FollowChoice needs them to find the chosen device.
  // On the first call they are empty, so the choice clamps to row 0, COM1.
  port_ = FollowChoice(ports_, port_, ports);
  ports_ = std::move(ports);
  view_.ShowPorts(ports_, port_);
  ShowChosenDevice();
}

void PortPagePresenter::ListPortsWith(PortLister listPorts) {
  listPorts_ = std::move(listPorts);
  RefreshPorts();
}

void PortPagePresenter::ShowChosenDevice() {
  // After RefreshPorts, ports_ holds at least kPortCount rows and port_ stays within them, so this
  // index is in range.
  view_.ShowChosenDevice(ChosenPortText(ports_[static_cast<size_t>(port_)]));
}

void PortPagePresenter::OnPortChosen(int32_t position) {
  if (Within(position, ports_.size())) {
    port_ = position;
    ShowChosenDevice();
  }
}

void PortPagePresenter::OnRateChosen(int32_t position) {
  // The rates, then "Auto".
  if (Within(position, static_cast<size_t>(kAutoRateItem) + 1)) {
    rate_ = position;
  }
}

void PortPagePresenter::OnParityChosen(int32_t position) {
  if (Within(position, ParityCodes.size())) {
    parity_ = position;
  }
}

platform::PortChoice PortPagePresenter::Choice() const {
  return ListedPortChoice(ports_, port_, rate_, parity_);
}

void PortPagePresenter::ClearStatus() {
  SetStatusLine1("");
  SetStatusLine2("");
  ShowOpenFailure("");
  EnableDump(true);
}

void PortPagePresenter::SetStatusLine1(const std::string& text) {
  view_.ShowStatusLine1(text);
}

void PortPagePresenter::SetStatusLine2(const std::string& text) {
  // Kept so that AddProbeDot can append to what the line shows.
  statusLine2_ = text;
  view_.ShowStatusLine2(text);
}

void PortPagePresenter::AddProbeDot() {
  SetStatusLine2(statusLine2_ + ".");
}

void PortPagePresenter::ShowOpenFailure(const std::string& text) {
  view_.ShowOpenFailure(text);
}

void PortPagePresenter::EnableDump(bool enabled) {
  view_.EnableDump(enabled);
}

void PortPagePresenter::ShowListsAndDump(bool shown) {
  view_.ShowListsAndDump(shown);
}
