#include "ui_win32/port_page.h"

#include "resources/dialog_templates.h"
#include "resources/resource_ids.h"
#include "ui_win32/wide_text.h"

namespace {

void AddItem(HWND list, const std::string& text) {
  SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Widen(text).c_str()));
}

void Select(HWND list, int32_t item) {
  SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(item), 0);
}

}  // namespace

PortPage::PortPage(DialogService& dialogs, const UpgradeSettingsRecord& settings,
                   std::shared_ptr<Link> line, std::shared_ptr<WindowGate> gate)
    : DialogWindow(kPortPageTemplate),
      dialogs_(dialogs),
      settings_(settings),
      line_(std::move(line)),
      panel_(dialogs, std::move(gate), [this] { RestoreAfterUpload(); }) {}

void PortPage::Create(HWND frame, HWND next) {
  next_ = next;
  CreateChild(frame, WS_EX_CLIENTEDGE);
}

void PortPage::FillLists() {
  for (const uint32_t rate : BaudRates) {
    AddItem(Control(kBaudList), std::to_string(rate));
  }
  Select(Control(kBaudList), baudListIndex_);
  for (const char* name : ParityNames) {
    AddItem(Control(kParityList), name);
  }
  Select(Control(kParityList), parityListIndex_);
  RefreshPorts();
}

void PortPage::RefreshPorts() {
  std::vector<PortListItem> items = PortListItems(platform::PresentPorts(settings_.text));
  portListIndex_ = FollowChoice(portItems_, portListIndex_, items);
  portItems_ = std::move(items);
  SendMessageW(Control(kPortList), CB_RESETCONTENT, 0, 0);
  for (const PortListItem& item : portItems_) {
    AddItem(Control(kPortList), item.name);
  }
  Select(Control(kPortList), portListIndex_);
  ShowChosenDevice();
}

void PortPage::ShowChosenDevice() {
  const PortListItem& item = portItems_[static_cast<size_t>(portListIndex_)];
  SetText(kPortDeviceText, ChosenPortText(item));
}

void PortPage::OnSelectionChange(int32_t list) {
  const auto position = static_cast<int32_t>(SendMessageW(Control(list), CB_GETCURSEL, 0, 0));
  if (list == kPortList && position >= 0 && static_cast<size_t>(position) < portItems_.size()) {
    portListIndex_ = position;
    ShowChosenDevice();
  } else if (list == kBaudList && position >= 0 &&
             static_cast<size_t>(position) < BaudRates.size()) {
    baudListIndex_ = position;
  } else if (list == kParityList && position >= 0 &&
             static_cast<size_t>(position) < ParityCodes.size()) {
    parityListIndex_ = position;
  }
}

platform::PortChoice PortPage::Choice() const {
  return ListedPortChoice(portItems_, portListIndex_, baudListIndex_, parityListIndex_);
}

void PortPage::ClearStatus() {
  SetStatusLine1("");
  SetStatusLine2("");
  SetOpenFailure("");
  Enable(kDumpButton, true);
}

void PortPage::SetOpenFailure(const std::string& text) {
  SetText(kOpenFailureText, text);
  Show(kOpenFailureText, !text.empty());
}

void PortPage::SetStatusLine1(const std::string& text) {
  SetText(kStatusLine1, text);
}

void PortPage::SetStatusLine2(const std::string& text) {
  SetText(kStatusLine2, text);
}

std::string PortPage::StatusLine2() const {
  return Text(kStatusLine2);
}

void PortPage::OnDump() {
  const auto path = dialogs_.AskSaveFile(kFlashFileFilter, kFlashFileExtension);
  if (!path) {
    return;
  }
  SetListsAndDumpVisible(false);
  panel_.StartUpload(*path, line_, Choice());
}

void PortPage::RestoreAfterUpload() {
  SetListsAndDumpVisible(true);
  ClearStatus();
}

void PortPage::SetListsAndDumpVisible(bool visible) {
  for (const int32_t id : {kDumpButton, kPortList, kBaudList, kParityList}) {
    Show(id, visible);
  }
}

INT_PTR PortPage::OnMessage(UINT message, WPARAM wParam, LPARAM /*lParam*/) {
  if (message == WM_INITDIALOG) {
    panel_.Create(Window(), next_);
    FillLists();
    return FALSE;
  }
  if (message != WM_COMMAND) {
    return FALSE;
  }
  const auto id = static_cast<int32_t>(LOWORD(wParam));
  if (HIWORD(wParam) == CBN_SELCHANGE) {
    OnSelectionChange(id);
    return TRUE;
  }
  if (id == kDumpButton && HIWORD(wParam) == BN_CLICKED) {
    OnDump();
    return TRUE;
  }
  return id == IDOK ? TRUE : FALSE;  // the OK command is ignored
}
