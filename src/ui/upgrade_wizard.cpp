#include "ui/upgrade_wizard.h"

#include <QContextMenuEvent>
#include <QIcon>
#include <QKeySequence>
#include <QMenu>
#include <QShortcut>
#include <algorithm>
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

const UpgradeWizard::Step UpgradeWizard::kSteps[] = {
    {State::PortPage, Input::Next, State::PortPage, &UpgradeWizard::StartConnect},
    {State::PortPage, Input::ConnectFailed, State::PortPage, &UpgradeWizard::EndFailedConnect},
    {State::PortPage, Input::ConnectDone, State::ChunkPage, &UpgradeWizard::ShowChunkPage},
    {State::ChunkPage, Input::Next, State::ProgressPage, &UpgradeWizard::StartDownload},
    {State::ChunkPage, Input::Back, State::PortPage, &UpgradeWizard::ReturnToPortPage},
    {State::ProgressPage, Input::DownloadFailed, State::ProgressPage, &UpgradeWizard::ShowOutcome},
    {State::ProgressPage, Input::DownloadDone, State::DownloadFinished,
     &UpgradeWizard::ShowOutcome},
    {State::ProgressPage, Input::Back, State::ChunkPage, &UpgradeWizard::ReturnToChunkPage},
    {State::DownloadFinished, Input::Back, State::PortPage, &UpgradeWizard::StartOver},
};

namespace {

// The settings of the first file among places; without one, the user is told why, and when
// there was no file at all, offered one of their own.
std::optional<UpgradeSettingsRecord> ReadSettings(DialogService& dialogs,
                                                  const std::vector<std::string>& places) {
  UpgradeSettingsRecord settings;
  const SettingsSearch search = FindSettings(places, settings);
  if (search.loaded) {
    return settings;
  }
  const std::string failure = SettingsFailureText(search);
  const std::optional<std::string> user = UserSettingsPath();
  if (search.found || !user || std::find(places.begin(), places.end(), *user) == places.end()) {
    dialogs.ShowMessage({failure, "", MessageIcon::Warning});
    return std::nullopt;
  }
  if (!dialogs.AskYesNo({failure + "\n\nCreate " + *user +
                             " with safe defaults (transfer format 2, the bootloader never "
                             "written with a whole image, no masked chunks) and start?",
                         "", MessageIcon::Warning})) {
    return std::nullopt;
  }
  if (!CreateDefaultSettings(*user) || !FindSettings({*user}, settings).loaded) {
    dialogs.ShowMessage({"Can not write " + *user, "", MessageIcon::Warning});
    return std::nullopt;
  }
  return settings;
}

}  // namespace

std::unique_ptr<UpgradeWizard> UpgradeWizard::Create(
    DialogService& dialogs, std::shared_ptr<Link> line,
    const std::vector<std::string>& settingsPlaces) {
  std::optional<UpgradeSettingsRecord> settings = ReadSettings(dialogs, settingsPlaces);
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
  switch (state_) {
    case State::PortPage:
      return 0;
    case State::ChunkPage:
      return 1;
    case State::ProgressPage:
    case State::DownloadFinished:
      break;
  }
  return 2;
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

void UpgradeWizard::ShowPage(QWidget& hide, QWidget& show) {
  hide.hide();
  show.show();
}

void UpgradeWizard::OnNext() {
  Handle(Input::Next);
}

void UpgradeWizard::OnBack() {
  Handle(Input::Back);
}

void UpgradeWizard::Handle(Input input, const WorkerEvent* message) {
  for (const Step& step : kSteps) {
    if (step.state == state_ && step.input == input) {
      if ((this->*step.action)(message)) {
        state_ = step.next;
      }
      return;
    }
  }
}

WorkerFrame UpgradeWizard::FrameForJob(ChunkChoice choice) {
  return WorkerFrame{line_, view_, portPage_->Choice(), job_, std::move(choice)};
}

bool UpgradeWizard::StartConnect(const WorkerEvent* /*message*/) {
  portPage_->SetOpenFailure("");
  portPage_->SetStatusLine1("Connect to STB, Please Wait ");
  NextButton().setEnabled(false);
  portPage_->DumpButton().setEnabled(false);
  worker_ = StartConnectWorker(FrameForJob({}));
  return true;
}

bool UpgradeWizard::EndFailedConnect(const WorkerEvent* /*message*/) {
  // The connect is over: the page no longer says it waits for one.
  portPage_->SetStatusLine1("");
  if (portPage_->StatusLine2() == kOpenPortFailedStatus) {
    portPage_->SetOpenFailure(
        OpenFailureExplanation(portPage_->Choice().name, PortOpenFailure(*line_)));
  }
  NextButton().setEnabled(true);
  portPage_->DumpButton().setEnabled(true);
  return true;
}

bool UpgradeWizard::ShowChunkPage(const WorkerEvent* message) {
  job_ = message->Job();
  portPage_->hide();
  portPage_->ClearStatus();
  const TargetInfo& info = job_.targetInfo;
  chunkPage_->FillChunkList(info.chunks,
                            static_cast<int32_t>(std::min(info.chunkCount, kMaxChunks)),
                            job_.bootVersionText);
  chunkPage_->show();
  NextButton().setEnabled(true);
  BackButton().setEnabled(true);
  return true;
}

bool UpgradeWizard::StartDownload(const WorkerEvent* /*message*/) {
  if (!chunkPage_->ValidateSelection()) {
    return false;
  }
  ChunkChoice choice = chunkPage_->Choice();
  if (choice.verifyAfterBurn) {
    // A copy of the flash as it is now, before anything is written; Cancel goes without one.
    choice.backupPath = dialogs_.AskSaveFile(kFlashFileFilter, kFlashFileExtension);
  }
  NextButton().setEnabled(false);
  BackButton().setEnabled(false);
  chunkPage_->hide();
  progressPage_->ResetProgress(choice.verifyAfterBurn);
  progressPage_->show();
  worker_ = StartDownloadWorker(FrameForJob(std::move(choice)));
  return true;
}

bool UpgradeWizard::ReturnToPortPage(const WorkerEvent* /*message*/) {
  ShowPage(*chunkPage_, *portPage_);
  NextButton().setEnabled(true);
  BackButton().setEnabled(false);
  return true;
}

bool UpgradeWizard::ReturnToChunkPage(const WorkerEvent* /*message*/) {
  ShowPage(*progressPage_, *chunkPage_);
  NextButton().setEnabled(true);
  return true;
}

bool UpgradeWizard::StartOver(const WorkerEvent* /*message*/) {
  ShowPage(*progressPage_, *portPage_);
  portPage_->ClearStatus();
  BackButton().setEnabled(false);
  NextButton().setEnabled(true);
  return true;
}

bool UpgradeWizard::ShowOutcome(const WorkerEvent* message) {
  if (message->First()) {
    progressPage_->SetMessageLine1(*message->First());
  }
  if (message->Second()) {
    progressPage_->SetMessageLine2(*message->Second());
  }
  BackButton().setEnabled(true);
  return true;
}

bool UpgradeWizard::event(QEvent* event) {
  const WorkerEvent* message = AsWorkerEvent(*event);
  if (message == nullptr) {
    return QDialog::event(event);
  }
  switch (message->Message()) {
    case UM_CONNECT_FAILED:
      Handle(Input::ConnectFailed, message);
      break;
    case UM_CONNECT_DONE:
      Handle(Input::ConnectDone, message);
      break;
    case UM_DOWNLOAD_FAILED:
      Handle(Input::DownloadFailed, message);
      break;
    case UM_DOWNLOAD_DONE:
      Handle(Input::DownloadDone, message);
      break;
  }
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
