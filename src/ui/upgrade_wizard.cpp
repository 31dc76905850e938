#include "ui/upgrade_wizard.h"

#include <QContextMenuEvent>
#include <QIcon>
#include <QKeySequence>
#include <QMenu>
#include <QShortcut>
#include <algorithm>
#include <array>
#include <cstring>

#include "resources/dialog_templates.h"
#include "resources/resource_ids.h"
#include "ui/about_dialog.h"
#include "ui/worker_events.h"
#include "workflow/connect_worker.h"
#include "workflow/download_worker.h"

namespace {

constexpr Qt::WindowFlags kFrameWindowFlags =
    Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;

}  // namespace

std::unique_ptr<UpgradeWizard> UpgradeWizard::Create(
    DialogService& dialogs, std::shared_ptr<Link> line,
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
  return std::unique_ptr<UpgradeWizard>(
      new UpgradeWizard(dialogs, std::move(*settings), std::move(line)));
}

UpgradeWizard::UpgradeWizard(DialogService& dialogs, UpgradeSettingsRecord settings,
                             std::shared_ptr<Link> line)
    : QDialog(nullptr, kFrameWindowFlags),
      dialogs_(dialogs),
      settings_(std::move(settings)),
      line_(std::move(line)),
      gate_(std::make_shared<UiGate>(*this)),
      controls_(kFrameTemplate, *this),
      portPage_(new PortPage(*this, dialogs, settings_, line_, NextButton(), gate_)),
      chunkPage_(new ChunkPage(*this, dialogs, settings_)),
      progressPage_(new ProgressPage(*this)),
      view_(std::make_shared<WizardChannel>(std::make_shared<QtWizardView>(gate_, *this))) {
  setWindowIcon(QIcon(QString::fromLatin1(kAppIconPath)));
  chunkPage_->hide();
  progressPage_->hide();
  portPage_->ClearStatus();
  setWindowTitle(QString::fromLatin1(kWizardTitle));
  connect(&NextButton(), &QPushButton::clicked, this, &UpgradeWizard::OnNext);
  connect(&BackButton(), &QPushButton::clicked, this, &UpgradeWizard::OnBack);
  connect(&ExitButton(), &QPushButton::clicked, this, &QDialog::reject);
  // F1 and the frame's context menu stand in for the About item of a system menu.
  connect(new QShortcut(QKeySequence(Qt::Key_F1), this), &QShortcut::activated, this,
          &UpgradeWizard::ShowAbout);
  portPage_->Controls().Find(kPortList)->setFocus();
}

UpgradeWizard::~UpgradeWizard() {
  view_->Detach();
  gate_->Detach();
}

int32_t UpgradeWizard::CurrentPage() const {
  return WizardPage(machine_.State());
}

QPushButton& UpgradeWizard::BackButton() const {
  return controls_.Get<QPushButton>(kBackButton);
}

QPushButton& UpgradeWizard::NextButton() const {
  return controls_.Get<QPushButton>(kNextButton);
}

QPushButton& UpgradeWizard::ExitButton() const {
  return controls_.Get<QPushButton>(kCancelButton);
}

void UpgradeWizard::done(int result) {
  // A worker still running goes on without the wizard: nothing it does reaches the window, and
  // it stops at its next check. An upload still waiting for the line never starts.
  view_->Detach();
  gate_->Detach();
  CancelJob(*line_);
  if (const auto& upload = portPage_->Panel().Upload()) {
    upload->Detach();
    upload->Cancel();
  }
  QDialog::done(result);
}

bool UpgradeWizard::WaitForWorkers(std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  const auto left = [deadline] {
    return std::max(std::chrono::duration_cast<std::chrono::milliseconds>(
                        deadline - std::chrono::steady_clock::now()),
                    std::chrono::milliseconds{0});
  };
  const bool workerEnded = worker_.JoinWithin(left());
  const auto& upload = portPage_->Panel().Upload();
  const bool stopped = (!upload || upload->WaitWithin(left())) && workerEnded;
  if (stopped) {
    EndCancel(*line_);
  }
  return stopped;
}

void UpgradeWizard::CloseAndJoinWorkers() {
  done(QDialog::Rejected);
  worker_.Join();
  if (const auto& upload = portPage_->Panel().Upload()) {
    upload->Wait();
  }
  EndCancel(*line_);
}

void UpgradeWizard::ShowOnly(int32_t page) {
  const std::array<QWidget*, 3> pages = {portPage_, chunkPage_, progressPage_};
  for (size_t index = 0; index < pages.size(); ++index) {
    pages[index]->setVisible(static_cast<int32_t>(index) == page);
  }
}

void UpgradeWizard::ApplyButtons(const WizardButtons& buttons) {
  if (buttons.next) {
    NextButton().setEnabled(*buttons.next);
  }
  if (buttons.back) {
    BackButton().setEnabled(*buttons.back);
  }
  if (buttons.dump) {
    portPage_->DumpButton().setEnabled(*buttons.dump);
  }
}

void UpgradeWizard::OnNext() {
  Handle(WizardInput::Next);
}

void UpgradeWizard::OnBack() {
  Handle(WizardInput::Back);
}

void UpgradeWizard::Handle(WizardInput input, const WorkerEvent* message) {
  const std::optional<WizardStep> step = machine_.StepFor(input);
  if (!step || !Perform(step->action, message)) {
    return;
  }
  machine_.Advance(*step);
  ShowOnly(CurrentPage());
  ApplyButtons(ButtonsAfter(step->action));
}

WorkerFrame UpgradeWizard::FrameForJob(ChunkChoice choice) {
  return WorkerFrame{line_, view_, portPage_->Choice(), job_, std::move(choice)};
}

bool UpgradeWizard::Perform(WizardAction action, const WorkerEvent* message) {
  switch (action) {
    case WizardAction::StartConnect:
      StartConnect();
      break;
    case WizardAction::ShowChunkPage:
      ShowChunkPage(*message);
      break;
    case WizardAction::StartDownload:
      return StartDownload();
    case WizardAction::StartOver:
      portPage_->ClearStatus();
      break;
    case WizardAction::ShowOutcome:
      ShowOutcome(*message);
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

void UpgradeWizard::StartConnect() {
  portPage_->SetOpenFailure("");
  portPage_->SetStatusLine1("Connect to STB, Please Wait ");
  worker_ = StartConnectWorker(FrameForJob({}));
}

void UpgradeWizard::EndFailedConnect() {
  // The connect is over: the page no longer says it waits for one.
  portPage_->SetStatusLine1("");
  portPage_->SetOpenFailure(
      ConnectFailureExplanation(portPage_->StatusLine2(), portPage_->Choice().name, *line_));
}

void UpgradeWizard::ShowChunkPage(const WorkerEvent& message) {
  job_ = message.Job();
  portPage_->ClearStatus();
  const TargetInfo& info = job_.targetInfo;
  chunkPage_->FillChunkList(info.chunks,
                            static_cast<int32_t>(std::min(info.chunkCount, kMaxChunks)),
                            job_.bootVersionText);
}

bool UpgradeWizard::StartDownload() {
  if (!chunkPage_->ValidateSelection()) {
    return false;
  }
  ChunkChoice choice = chunkPage_->Choice();
  if (choice.verifyAfterBurn) {
    // A copy of the flash as it is now, before anything is written; Cancel goes without one.
    choice.backupPath = dialogs_.AskSaveFile(kFlashFileFilter, kFlashFileExtension);
  }
  progressPage_->ResetProgress(choice.verifyAfterBurn);
  worker_ = StartDownloadWorker(FrameForJob(std::move(choice)));
  return true;
}

void UpgradeWizard::ShowOutcome(const WorkerEvent& message) {
  if (message.First()) {
    progressPage_->SetMessageLine1(*message.First());
  }
  if (message.Second()) {
    progressPage_->SetMessageLine2(*message.Second());
  }
}

bool UpgradeWizard::event(QEvent* event) {
  const WorkerEvent* message = AsWorkerEvent(*event);
  if (message == nullptr) {
    return QDialog::event(event);
  }
  Handle(InputOf(message->Message()), message);
  return true;
}

void UpgradeWizard::contextMenuEvent(QContextMenuEvent* event) {
  if (std::strlen(kAboutMenuText) == 0) {
    return;
  }
  QMenu menu(this);
  const QAction* about = menu.addAction(QString::fromLatin1(kAboutMenuText));
  if (menu.exec(event->globalPos()) == about) {
    ShowAbout();
  }
}

void UpgradeWizard::ShowAbout() {
  AboutDialog about(this);
  about.exec();
}

std::string QtWizardView::PortStatusText() {
  auto text = std::make_shared<std::string>();
  gate_->Run([wizard = wizard_, text] { *text = wizard->Port().StatusLine2(); });
  return *text;
}

void QtWizardView::SetPortStatusText(const std::string& text) {
  gate_->Run([wizard = wizard_, text] { wizard->Port().SetStatusLine2(text); });
}

void QtWizardView::SetDownloadProgress(int32_t percent) {
  gate_->Run([wizard = wizard_, percent] { wizard->Progress().SetDownloadProgress(percent); });
}

void QtWizardView::SetBurnProgress(int32_t percent) {
  gate_->Run([wizard = wizard_, percent] { wizard->Progress().SetBurnProgress(percent); });
}

void QtWizardView::SetBackupProgress(int32_t percent) {
  gate_->Run([wizard = wizard_, percent] { wizard->Progress().SetBackupProgress(percent); });
}

void QtWizardView::SetVerifyProgress(int32_t percent) {
  gate_->Run([wizard = wizard_, percent] { wizard->Progress().SetVerifyProgress(percent); });
}

void QtWizardView::ShowMessage(const MessageBoxText& message) {
  gate_->Run([wizard = wizard_, message] { wizard->Dialogs().ShowMessage(message); });
}

void QtWizardView::Post(WorkerMessage message, const UpgradeJob& job,
                        std::optional<std::string> first, std::optional<std::string> second) {
  gate_->Post(std::make_unique<WorkerEvent>(message, job, std::move(first), std::move(second)));
}
