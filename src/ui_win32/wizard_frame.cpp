/*
 * Hosts the wizard as a modal dialog. Create prepares the setup first and builds a frame only when
 * that succeeds. OnInit wires the system menu, the icons, the WindowUiThread and the three pages
 * before starting the presenter. OnMessage serves the jobs' messages first, then routes button
 * clicks to the presenter, system-menu items to the production window or the About box, and port
 * arrivals or removals to a port refresh. WM_DESTROY detaches the ui thread, so no queued call
 * reaches the window once it is gone.
 */
#include "ui_win32/wizard_frame.h"

#include <dbt.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "resources/dialog_templates.h"
#include "resources/resource_ids.h"
#include "ui_win32/about_box.h"
#include "ui_win32/picture_resources.h"
#include "ui_win32/production_window.h"
#include "ui_win32/wide_text.h"

namespace {

// The system menu's About item; the system keeps the low four bits of a command for itself.
constexpr UINT kAboutCommand = 16;
// A multiple of 16, like kAboutCommand, so masking with kSystemCommandBits leaves it intact.
constexpr UINT kProductionCommand = 32;
// Example: a command of 0x21 masks to 0x20, which is kProductionCommand.
constexpr WPARAM kSystemCommandBits = 0xFFF0;

constexpr DWORD kFrameStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER;

HICON AppIcon(int sizeMetric) {
  const int size = GetSystemMetrics(sizeMetric);
  // LR_SHARED leaves the icon to the system, so the handles sent with WM_SETICON and drawn when
  // minimised are not destroyed here.
  return static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr),
                                       MAKEINTRESOURCEW(STBFLASH_APP_ICON), IMAGE_ICON, size, size,
                                       LR_SHARED));
}

}  // namespace

std::unique_ptr<WizardFrame> WizardFrame::Create(DialogService& dialogs, std::shared_ptr<Link> line,
                                                 const std::vector<std::string>& settingsPlaces) {
  // A null return means there is no frame; the caller must check for it.
  std::optional<WizardSetup> setup = PrepareWizard(dialogs, std::move(line), settingsPlaces);
  if (!setup) {
    return nullptr;
  }
  // Built with new rather than make_unique, because the constructor is private.
  return std::unique_ptr<WizardFrame>(new WizardFrame(dialogs, std::move(*setup)));
}

// presenter_ is declared after the pages and ui_, so they already exist when it takes references
// to them.
WizardFrame::WizardFrame(DialogService& dialogs, WizardSetup setup)
    : DialogWindow(kFrameTemplate),
      dialogs_(dialogs),
      settings_(setup.settings),
      ui_(std::make_shared<WindowUiThread>()),
      presenter_({*this, port_, chunks_, progress_, port_.Panel()}, dialogs, std::move(setup),
                 ui_) {}

WizardFrame::~WizardFrame() = default;

void WizardFrame::Run() {
  RunModal(nullptr, kFrameStyle, WS_EX_APPWINDOW);
}

bool WizardFrame::FinishJobs(std::chrono::milliseconds limit) {
  return presenter_.FinishJobs(limit);
}

void WizardFrame::OnInit() {
  AddMenuItems();
  SetIcons();
  // Attached before presenter_.Start(), so anything Start sets going that calls Run or Post
  // already finds the window.
  ui_->Attach(Window());
  // The pages exist as children before Start decides which of them shows.
  port_.Create(Window(), presenter_);
  chunks_.Create(Window(), presenter_.Chunks());
  progress_.Create(Window());
  presenter_.Start();
  SetWindowTextW(Window(), Widen(kWizardTitle).c_str());
  // WM_INITDIALOG returns FALSE below, so the dialog manager keeps this focus instead of choosing
  // its own.
  SetFocus(port_.Control(kPortList));
}

// The production bench, then About unless its text is empty.
void WizardFrame::AddMenuItems() const {
  const HMENU menu = GetSystemMenu(Window(), FALSE);
  if (menu == nullptr) {
    return;
  }
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu, MF_STRING, kProductionCommand, Widen(kProductionMenuText).c_str());
  // An empty kAboutMenuText has length 0, so no About item is added.
  if (std::strlen(kAboutMenuText) != 0) {
    AppendMenuW(menu, MF_STRING, kAboutCommand, Widen(kAboutMenuText).c_str());
  }
}

void WizardFrame::OpenProductionWindow() {
  // The present ports are read afresh each time, and the production window lives only for this
  // call.
  ProductionWindow production(dialogs_, settings_,
                              ProductionPorts(platform::PresentPorts(settings_.text)));
  production.Run(Window());
}

void WizardFrame::SetIcons() const {
  SendMessageW(Window(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(AppIcon(SM_CXICON)));
  SendMessageW(Window(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(AppIcon(SM_CXSMICON)));
}

void WizardFrame::Close() {
  // A job still running goes on without the frame: it stops at its next check, and nothing it
  // does reaches the window. An upload still waiting for the line never starts.
  presenter_.Close();
  EndDialog(Window(), IDCANCEL);
}

bool WizardFrame::OnCommand(int32_t id) {
  switch (id) {
    case IDOK:
      return true;  // Enter with no push button focused: ignored
    case IDCANCEL:
      Close();
      return true;
    case kNextButton:
      presenter_.OnNext();
      return true;
    case kBackButton:
      presenter_.OnBack();
      return true;
    default:
      return false;
  }
}

bool WizardFrame::OnSystemCommand(WPARAM command) {
  // The low four bits belong to the system, so they are masked off before comparing.
  switch (command & kSystemCommandBits) {
    case kAboutCommand: {
      AboutBox about;
      about.Run(Window());
      return true;
    }
    case kProductionCommand:
      OpenProductionWindow();
      return true;
    default:
      return false;
  }
}

void WizardFrame::PaintMinimised() const {
  PAINTSTRUCT paint;
  const HDC dc = BeginPaint(Window(), &paint);
  SendMessageW(Window(), WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  RECT client;
  GetClientRect(Window(), &client);
  // Centres the icon; the +1 rounds the halving up. Example: a 38-pixel client and a 32-pixel icon
  // give (38-32+1)/2 = 3.
  const int x = (client.right - client.left - GetSystemMetrics(SM_CXICON) + 1) / 2;
  const int y = (client.bottom - client.top - GetSystemMetrics(SM_CYICON) + 1) / 2;
  DrawIcon(dc, x, y, AppIcon(SM_CXICON));
  EndPaint(Window(), &paint);
}

INT_PTR WizardFrame::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  // The jobs' messages, WM_APP+1 and 1034 to 1037, are served before the switch and fall outside
  // every number it handles.
  if (WindowUiThread::Carries(message)) {
    WindowUiThread::Serve(lParam);
    return TRUE;
  }
  switch (message) {
    case WM_INITDIALOG:
      OnInit();
      return FALSE;  // the focus is on the port list
    case WM_COMMAND:
      return HIWORD(wParam) == BN_CLICKED && OnCommand(LOWORD(wParam)) ? TRUE : FALSE;
    case WM_SYSCOMMAND:
      return OnSystemCommand(wParam) ? TRUE : FALSE;
    case WM_PAINT:
      if (!IsIconic(Window())) {
        return FALSE;
      }
      PaintMinimised();
      return TRUE;
    case WM_QUERYDRAGICON:
      // A dialog procedure returns its result through DWLP_MSGRESULT, and TRUE tells the dialog
      // manager to use it.
      SetWindowLongPtrW(Window(), DWLP_MSGRESULT, reinterpret_cast<LONG_PTR>(AppIcon(SM_CXICON)));
      return TRUE;
    case WM_DPICHANGED: {
      // lParam points at the rectangle the system suggests for the new DPI; taking it keeps the
      // frame's place and scale.
      const auto& suggested = *reinterpret_cast<const RECT*>(lParam);
      SetWindowPos(Window(), nullptr, suggested.left, suggested.top,
                   suggested.right - suggested.left, suggested.bottom - suggested.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      return TRUE;
    }
    case WM_DEVICECHANGE:
      // A port came or went. Left to the dialog manager after that, which grants what the
      // system asks with this message.
      if (wParam == DBT_DEVICEARRIVAL || wParam == DBT_DEVICEREMOVECOMPLETE) {
        presenter_.Port().RefreshPorts();
      }
      return FALSE;
    case WM_DESTROY:
      // Done while the window still exists, so its queued messages can still be peeked and freed.
      ui_->Detach();
      return FALSE;
    default:
      return FALSE;
  }
}

void WizardFrame::ShowPage(WizardPage page) {
  // Each page is compared with the same value, so exactly one page is shown.
  port_.ShowWindow(page == WizardPage::Port);
  chunks_.ShowWindow(page == WizardPage::Chunks);
  progress_.ShowWindow(page == WizardPage::Progress);
}

void WizardFrame::EnableNext(bool enabled) {
  Enable(kNextButton, enabled);
}

void WizardFrame::EnableBack(bool enabled) {
  Enable(kBackButton, enabled);
}
