/*
 * Shows the wizard's port page. The presenter pushes port, rate and parity lists, status texts and
 * the open failure into the page's controls through the view methods. The page sends list choices
 * and the Dump click back to the wizard's presenters. Create must run before any message arrives,
 * since OnMessage and OnSelectionChange use the wizard pointer it stores. The upload panel is made
 * as a child of the page once the page's window exists.
 */
#include "ui_win32/port_page.h"

#include "resources/dialog_templates.h"
#include "resources/resource_ids.h"
#include "ui_win32/wide_text.h"

namespace {

// Clears the list first, so each call leaves only the given items, in their order, and then
// selects the item at chosen.
void FillList(HWND list, const std::vector<std::string>& items, int32_t chosen) {
  SendMessageW(list, CB_RESETCONTENT, 0, 0);
  for (const std::string& item : items) {
    SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Widen(item).c_str()));
  }
  SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(chosen), 0);
}

}  // namespace

PortPage::PortPage() : DialogWindow(kPortPageTemplate) {}

void PortPage::Create(HWND frame, WizardPresenter& wizard) {
  // Stored before the window is created, because WM_INITDIALOG is handled during CreateChild and
  // already reaches the wizard for the upload panel.
  wizard_ = &wizard;
  CreateChild(frame, WS_EX_CLIENTEDGE);
}

void PortPage::ShowPorts(const std::vector<PortListItem>& ports, int32_t chosen) {
  std::vector<std::string> names;
  for (const PortListItem& item : ports) {
    names.push_back(item.name);
  }
  FillList(Control(kPortList), names, chosen);
}

void PortPage::ShowList(LineList list, const std::vector<std::string>& items, int32_t chosen) {
  FillList(Control(list == LineList::Rate ? kBaudList : kParityList), items, chosen);
}

void PortPage::ShowChosenDevice(const std::string& text) {
  SetText(kPortDeviceText, text);
}

void PortPage::ShowStatusLine1(const std::string& text) {
  SetText(kStatusLine1, text);
}

void PortPage::ShowStatusLine2(const std::string& text) {
  SetText(kStatusLine2, text);
}

void PortPage::ShowOpenFailure(const std::string& text) {
  SetText(kOpenFailureText, text);
  Show(kOpenFailureText, !text.empty());
}

void PortPage::EnableDump(bool enabled) {
  Enable(kDumpButton, enabled);
}

void PortPage::ShowListsAndDump(bool shown) {
  for (const int32_t id : {kDumpButton, kPortList, kBaudList, kParityList}) {
    Show(id, shown);
  }
}

void PortPage::OnSelectionChange(int32_t list) {
  // The combo box's selected index is passed on as it is, including CB_ERR (-1) when nothing is
  // selected.
  const auto position = static_cast<int32_t>(SendMessageW(Control(list), CB_GETCURSEL, 0, 0));
  PortPagePresenter& port = wizard_->Port();
  if (list == kPortList) {
    port.OnPortChosen(position);
  } else if (list == kBaudList) {
    port.OnRateChosen(position);
  } else if (list == kParityList) {
    port.OnParityChosen(position);
  }
}

INT_PTR PortPage::OnMessage(UINT message, WPARAM wParam, LPARAM /*lParam*/) {
  if (message == WM_INITDIALOG) {
    // The panel needs this page's window as its parent, so it can only be made here, once that
    // window exists.
    panel_.Create(Window(), wizard_->Upload());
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
    wizard_->OnDump();
    return TRUE;
  }
  return id == IDOK ? TRUE : FALSE;  // the OK command is ignored
}
