#include "ui/upgrade_wizard.h"

#include <QContextMenuEvent>
#include <QIcon>
#include <QKeySequence>
#include <QMenu>
#include <QShortcut>
#include <algorithm>
#include <cstring>

#include "image/chunk_selection.h"
#include "image/settings.h"
#include "protocol/command.h"
#include "protocol/commands.h"
#include "resources/dialog_templates.h"
#include "resources/resource_ids.h"
#include "serial/serial_port.h"
#include "ui/about_dialog.h"
#include "ui/worker_events.h"
#include "workflow/connect_worker.h"
#include "workflow/download_worker.h"

namespace {

constexpr int32_t kPortPage = 0;
constexpr int32_t kChunkPage = 1;
constexpr int32_t kProgressPage = 2;

constexpr Qt::WindowFlags kFrameWindowFlags =
    Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;

}  // namespace

std::unique_ptr<UpgradeWizard> UpgradeWizard::Create(DialogService& dialogs) {
  if (LoadSettings() != 1) {
    dialogs.ShowMessage({"Fail to Read setting.txt", "", MessageIcon::Warning});
    return nullptr;
  }
  ApplyTransferFormat();
  return std::unique_ptr<UpgradeWizard>(new UpgradeWizard(dialogs));
}

UpgradeWizard::UpgradeWizard(DialogService& dialogs)
    : QDialog(nullptr, kFrameWindowFlags),
      dialogs_(dialogs),
      gate_(std::make_shared<UiGate>(*this)),
      job_(std::make_shared<UpgradeJob>()),
      controls_(kFrameTemplate, *this),
      portPage_(new PortPage(*this, dialogs, NextButton(), gate_)),
      chunkPage_(new ChunkPage(*this, dialogs)),
      progressPage_(new ProgressPage(*this)),
      link_(std::make_shared<WizardLink>(std::make_shared<QtWizardView>(gate_, *this))) {
  bootVersionText.fill(0);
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
  link_->Detach();
  gate_->Detach();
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
  // A worker still running goes on without the wizard: nothing it does reaches the window.
  link_->Detach();
  gate_->Detach();
  QDialog::done(result);
}

void UpgradeWizard::CloseAndJoinWorkers() {
  done(QDialog::Rejected);
  worker_.Join();
  if (const auto& upload = portPage_->Panel().Upload()) {
    upload->Detach();
    upload->Wait();
  }
}

void UpgradeWizard::ShowPage(QWidget& hide, QWidget& show) {
  hide.hide();
  show.show();
}

void UpgradeWizard::OnNext() {
  if (currentPage_ == kPortPage) {
    portPage_->SetStatusLine1("Connect to STB, Please Wait ");
    NextButton().setEnabled(false);
    portPage_->DumpButton().setEnabled(false);
    worker_ = StartConnectWorker(job_, link_);
  } else if (currentPage_ == kChunkPage) {
    if (!chunkPage_->ValidateSelection()) {
      return;
    }
    NextButton().setEnabled(false);
    BackButton().setEnabled(false);
    chunkPage_->hide();
    progressPage_->ResetProgress();
    progressPage_->show();
    currentPage_ = kProgressPage;
    worker_ = StartDownloadWorker(job_, link_, chunkPage_->Choice());
  }
}

void UpgradeWizard::OnBack() {
  if (downloadFinished_) {
    downloadFinished_ = false;
    currentPage_ = kPortPage;
    ShowPage(*progressPage_, *portPage_);
    portPage_->ClearStatus();
    BackButton().setEnabled(false);
    NextButton().setEnabled(true);
  }
  if (currentPage_ == kProgressPage) {
    ShowPage(*progressPage_, *chunkPage_);
  } else if (currentPage_ == kChunkPage) {
    ShowPage(*chunkPage_, *portPage_);
  } else {
    return;
  }
  --currentPage_;
  NextButton().setEnabled(true);
  if (currentPage_ == kPortPage) {
    BackButton().setEnabled(false);
  }
}

bool UpgradeWizard::event(QEvent* event) {
  const WorkerEvent* message = AsWorkerEvent(*event);
  if (message == nullptr) {
    return QDialog::event(event);
  }
  switch (message->Message()) {
    case UM_CONNECT_FAILED:
      OnConnectFailed();
      break;
    case UM_CONNECT_DONE:
      OnConnectDone();
      break;
    case UM_DOWNLOAD_FAILED:
      OnDownloadFailed(message->First());
      break;
    case UM_DOWNLOAD_DONE:
      OnDownloadDone(message->First(), message->Second());
      break;
  }
  return true;
}

void UpgradeWizard::OnConnectFailed() {
  NextButton().setEnabled(true);
  portPage_->DumpButton().setEnabled(true);
  SetCancelFlag(0);
  ComClose();
}

void UpgradeWizard::OnConnectDone() {
  portPage_->hide();
  portPage_->ClearStatus();
  const TargetInfo& info = job_->targetInfo;
  chunkPage_->FillChunkList(info.chunks,
                            static_cast<int32_t>(std::min(info.chunkCount, kMaxChunks)));
  chunkPage_->show();
  NextButton().setEnabled(true);
  BackButton().setEnabled(true);
  ++currentPage_;
  SetCancelFlag(0);
  ComClose();
}

void UpgradeWizard::OnDownloadFailed(const std::optional<std::string>& text) {
  if (text) {
    progressPage_->SetMessageLine1(*text);
  }
  EndDownload();
}

void UpgradeWizard::OnDownloadDone(const std::optional<std::string>& first,
                                   const std::optional<std::string>& second) {
  if (first) {
    progressPage_->SetMessageLine1(*first);
  }
  if (second) {
    progressPage_->SetMessageLine2(*second);
  }
  downloadFinished_ = true;
  EndDownload();
}

void UpgradeWizard::EndDownload() {
  BackButton().setEnabled(true);
  SetCancelFlag(0);
  Reboot();  // its result does not change what the user is told
  ComClose();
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

void QtWizardView::ShowMessage(const MessageBoxText& message) {
  gate_->Run([wizard = wizard_, message] { wizard->Dialogs().ShowMessage(message); });
}

void QtWizardView::Post(WorkerMessage message, std::optional<std::string> first,
                        std::optional<std::string> second) {
  gate_->Post(std::make_unique<WorkerEvent>(message, std::move(first), std::move(second)));
}
