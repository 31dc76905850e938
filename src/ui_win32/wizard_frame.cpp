#include "ui_win32/wizard_frame.h"

#include <dbt.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "resources/dialog_templates.h"
#include "resources/resource_ids.h"
#include "ui_win32/about_box.h"
#include "ui_win32/picture_resources.h"
#include "ui_win32/wide_text.h"
#include "workflow/download_worker.h"
#include "workflow/job_line.h"

namespace {

// The system menu's About item; the system keeps the low four bits of a command for itself.
constexpr UINT kAboutCommand = 16;
constexpr WPARAM kSystemCommandBits = 0xFFF0;

constexpr DWORD kFrameStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER;

HICON AppIcon(int sizeMetric) {
  const int size = GetSystemMetrics(sizeMetric);
  return static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr),
                                       MAKEINTRESOURCEW(STBFLASH_APP_ICON), IMAGE_ICON, size, size,
                                       LR_SHARED));
}

bool IsFinalMessage(UINT message) {
  return message >= UM_CONNECT_FAILED && message <= UM_DOWNLOAD_DONE;
}

}  // namespace

std::unique_ptr<WizardFrame> WizardFrame::Create(DialogService& dialogs, std::shared_ptr<Link> line,
                                                 const std::vector<std::string>& settingsPlaces) {
  std::optional<UpgradeSettingsRecord> settings = ReadWizardSettings(dialogs, settingsPlaces);
  if (!settings) {
    return nullptr;
  }
  if (line) {
    ApplyTransferFormat(*line, *settings);
  } else {
    line = MakeJobLine(*settings);
  }
  return std::unique_ptr<WizardFrame>(
      new WizardFrame(dialogs, std::move(*settings), std::move(line)));
}

WizardFrame::WizardFrame(DialogService& dialogs, UpgradeSettingsRecord settings,
                         std::shared_ptr<Link> line)
    : DialogWindow(kFrameTemplate),
      dialogs_(dialogs),
      settings_(std::move(settings)),
      line_(std::move(line)),
      gate_(std::make_shared<WindowGate>()),
      port_(dialogs, settings_, line_, gate_),
      chunks_(dialogs, settings_),
      view_(std::make_shared<WizardChannel>(std::make_shared<Win32WizardView>(gate_, *this))) {}

WizardFrame::~WizardFrame() {
  view_->Detach();
}

void WizardFrame::Run() {
  RunModal(nullptr, kFrameStyle, WS_EX_APPWINDOW);
}

bool WizardFrame::WaitForWorkers(std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  const auto left = [deadline] {
    return std::max(std::chrono::duration_cast<std::chrono::milliseconds>(
                        deadline - std::chrono::steady_clock::now()),
                    std::chrono::milliseconds{0});
  };
  const bool workerEnded = worker_.JoinWithin(left());
  const auto& upload = port_.Panel().Upload();
  const bool stopped = (!upload || upload->WaitWithin(left())) && workerEnded;
  if (stopped) {
    EndCancel(*line_);
  }
  return stopped;
}

void WizardFrame::JoinWorkers() {
  worker_.Join();
  if (const auto& upload = port_.Panel().Upload()) {
    upload->Wait();
  }
  EndCancel(*line_);
}

void WizardFrame::OnInit() {
  AddAboutItem();
  SetIcons();
  gate_->Attach(Window());
  port_.Create(Window(), Control(kNextButton));
  chunks_.Create(Window());
  progress_.Create(Window());
  port_.ShowWindow(true);
  port_.SetStatusLine1("");
  port_.SetStatusLine2("");
  SetWindowTextW(Window(), Widen(kWizardTitle).c_str());
  SetFocus(port_.Control(kPortList));
}

void WizardFrame::AddAboutItem() const {
  const HMENU menu = GetSystemMenu(Window(), FALSE);
  if (menu == nullptr || std::strlen(kAboutMenuText) == 0) {
    return;
  }
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu, MF_STRING, kAboutCommand, Widen(kAboutMenuText).c_str());
}

void WizardFrame::SetIcons() const {
  SendMessageW(Window(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(AppIcon(SM_CXICON)));
  SendMessageW(Window(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(AppIcon(SM_CXSMICON)));
}

void WizardFrame::Close() {
  // A worker still running goes on without the frame: nothing it does reaches the window, and
  // it stops at its next check. An upload still waiting for the line never starts.
  view_->Detach();
  gate_->Detach();
  CancelJob(*line_);
  if (const auto& upload = port_.Panel().Upload()) {
    upload->Detach();
    upload->Cancel();
  }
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
      Handle(WizardInput::Next);
      return true;
    case kBackButton:
      Handle(WizardInput::Back);
      return true;
    default:
      return false;
  }
}

bool WizardFrame::OnSystemCommand(WPARAM command) {
  if ((command & kSystemCommandBits) != kAboutCommand) {
    return false;
  }
  AboutBox about;
  about.Run(Window());
  return true;
}

void WizardFrame::PaintMinimised() const {
  PAINTSTRUCT paint;
  const HDC dc = BeginPaint(Window(), &paint);
  SendMessageW(Window(), WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  RECT client;
  GetClientRect(Window(), &client);
  const int x = (client.right - client.left - GetSystemMetrics(SM_CXICON) + 1) / 2;
  const int y = (client.bottom - client.top - GetSystemMetrics(SM_CYICON) + 1) / 2;
  DrawIcon(dc, x, y, AppIcon(SM_CXICON));
  EndPaint(Window(), &paint);
}

INT_PTR WizardFrame::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  if (IsFinalMessage(message)) {
    const std::unique_ptr<WorkerReport> report = WindowGate::Receive(wParam);
    Handle(InputOf(static_cast<WorkerMessage>(message)), report.get());
    return TRUE;
  }
  switch (message) {
    case WM_INITDIALOG:
      OnInit();
      return FALSE;  // the focus is on the port list
    case kRunCallMessage:
      WindowGate::Serve(lParam);
      return TRUE;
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
      SetWindowLongPtrW(Window(), DWLP_MSGRESULT, reinterpret_cast<LONG_PTR>(AppIcon(SM_CXICON)));
      return TRUE;
    case WM_DPICHANGED: {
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
        port_.RefreshPorts();
      }
      return FALSE;
    case WM_DESTROY:
      gate_->Detach();
      return FALSE;
    default:
      return FALSE;
  }
}

void WizardFrame::ShowOnly(int32_t page) {
  // The port page (the first) lists the ports anew each time it comes back.
  if (page == 0 && IsWindowVisible(port_.Window()) == FALSE) {
    port_.RefreshPorts();
  }
  const std::array<const DialogWindow*, 3> pages = {&port_, &chunks_, &progress_};
  for (size_t index = 0; index < pages.size(); ++index) {
    pages[index]->ShowWindow(static_cast<int32_t>(index) == page);
  }
}

void WizardFrame::ApplyButtons(const WizardButtons& buttons) {
  if (buttons.next) {
    Enable(kNextButton, *buttons.next);
  }
  if (buttons.back) {
    Enable(kBackButton, *buttons.back);
  }
  if (buttons.dump) {
    port_.Enable(kDumpButton, *buttons.dump);
  }
}

void WizardFrame::Handle(WizardInput input, const WorkerReport* report) {
  const std::optional<WizardStep> step = machine_.StepFor(input);
  if (!step || !Perform(step->action, report)) {
    return;
  }
  machine_.Advance(*step);
  ShowOnly(WizardPage(machine_.State()));
  ApplyButtons(ButtonsAfter(step->action));
}

WorkerFrame WizardFrame::FrameForJob(ChunkChoice choice) {
  return WorkerFrame{line_, view_, port_.Choice(), job_, std::move(choice)};
}

bool WizardFrame::Perform(WizardAction action, const WorkerReport* report) {
  switch (action) {
    case WizardAction::StartConnect:
      StartConnect();
      break;
    case WizardAction::ShowChunkPage:
      ShowChunkPage(*report);
      break;
    case WizardAction::StartDownload:
      return StartDownload();
    case WizardAction::StartOver:
      port_.ClearStatus();
      break;
    case WizardAction::ShowOutcome:
      ShowOutcome(*report);
      break;
    case WizardAction::EndFailedConnect:
      EndFailedConnect();
      break;
    case WizardAction::ReturnToPortPage:
    case WizardAction::ReturnToChunkPage:
      break;
  }
  return true;
}

void WizardFrame::StartConnect() {
  port_.SetOpenFailure("");
  port_.SetStatusLine1("Connect to STB, Please Wait ");
  worker_ = StartConnectWorker(FrameForJob({}));
}

void WizardFrame::EndFailedConnect() {
  // The connect is over: the page no longer says it waits for one.
  port_.SetStatusLine1("");
  port_.SetOpenFailure(ConnectFailureExplanation(port_.StatusLine2(), port_.Choice().name, *line_));
}

void WizardFrame::ShowChunkPage(const WorkerReport& report) {
  job_ = report.job;
  port_.ClearStatus();
  const TargetInfo& info = job_.targetInfo;
  chunks_.FillChunkList(info.chunks, static_cast<int32_t>(std::min(info.chunkCount, kMaxChunks)),
                        job_.bootVersionText);
}

bool WizardFrame::StartDownload() {
  if (!chunks_.ValidateSelection()) {
    return false;
  }
  ChunkChoice choice = chunks_.Choice();
  if (choice.verifyAfterBurn) {
    // A copy of the flash as it is now, before anything is written; Cancel goes without one.
    choice.backupPath = dialogs_.AskSaveFile(kFlashFileFilter, kFlashFileExtension);
  }
  progress_.ResetProgress(choice.verifyAfterBurn);
  worker_ = StartDownloadWorker(FrameForJob(std::move(choice)));
  return true;
}

void WizardFrame::ShowOutcome(const WorkerReport& report) {
  if (report.first) {
    progress_.SetMessageLine1(*report.first);
  }
  if (report.second) {
    progress_.SetMessageLine2(*report.second);
  }
}

std::string Win32WizardView::PortStatusText() {
  auto text = std::make_shared<std::string>();
  gate_->Run([frame = frame_, text] { *text = frame->Port().StatusLine2(); });
  return *text;
}

void Win32WizardView::SetPortStatusText(const std::string& text) {
  gate_->Run([frame = frame_, text] { frame->Port().SetStatusLine2(text); });
}

void Win32WizardView::SetDownloadProgress(int32_t percent) {
  gate_->Run([frame = frame_, percent] { frame->Progress().SetDownloadProgress(percent); });
}

void Win32WizardView::SetBurnProgress(int32_t percent) {
  gate_->Run([frame = frame_, percent] { frame->Progress().SetBurnProgress(percent); });
}

void Win32WizardView::SetBackupProgress(int32_t percent) {
  gate_->Run([frame = frame_, percent] { frame->Progress().SetBackupProgress(percent); });
}

void Win32WizardView::SetVerifyProgress(int32_t percent) {
  gate_->Run([frame = frame_, percent] { frame->Progress().SetVerifyProgress(percent); });
}

void Win32WizardView::ShowMessage(const MessageBoxText& message) {
  gate_->Run([frame = frame_, message] { frame->Dialogs().ShowMessage(message); });
}

void Win32WizardView::Post(WorkerMessage message, const UpgradeJob& job,
                           std::optional<std::string> first, std::optional<std::string> second) {
  gate_->Post(message, std::make_unique<WorkerReport>(
                           WorkerReport{job, std::move(first), std::move(second)}));
}
