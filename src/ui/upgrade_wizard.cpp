/*
 * Builds the Qt wizard frame around its presenter. Create prepares the setup and builds nothing
 * when that fails; the constructor makes the three pages, hands them with the frame and the port
 * page's panel to the presenter, connects the buttons, wires the pages and starts the presenter.
 * After that the presenter drives the frame through the FrameView overrides. Every way of ending
 * the dialog runs through done, which closes the presenter before the window ends, and FinishJobs
 * later passes the wait for workers on to it.
 */
#include "ui/upgrade_wizard.h"

#include <QContextMenuEvent>
#include <QIcon>
#include <QKeySequence>
#include <QMenu>
#include <QShortcut>
#include <cstring>

#include "resources/dialog_templates.h"
#include "resources/resource_ids.h"
#include "ui/about_dialog.h"
#include "ui/production_window.h"

namespace {

constexpr Qt::WindowFlags kFrameWindowFlags =
    Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;

}  // namespace

// The constructor is private, so this is the only way to get a wizard; a failed PrepareWizard
// gives null.
std::unique_ptr<UpgradeWizard> UpgradeWizard::Create(
    DialogService& dialogs, std::shared_ptr<Link> line,
    const std::vector<std::string>& settingsPlaces) {
  std::optional<WizardSetup> setup = PrepareWizard(dialogs, std::move(line), settingsPlaces);
  if (!setup) {
    return nullptr;
  }
  return std::unique_ptr<UpgradeWizard>(new UpgradeWizard(dialogs, std::move(*setup)));
}

// Members are built in their declared order, so the pages and ui_ already exist when presenter_,
// declared last, takes references to them.
UpgradeWizard::UpgradeWizard(DialogService& dialogs, WizardSetup setup)
    : QDialog(nullptr, kFrameWindowFlags),
      dialogs_(dialogs),
      settings_(setup.settings),
      controls_(kFrameTemplate, *this),
      portPage_(new PortPage(*this)),
      chunkPage_(new ChunkPage(*this)),
      progressPage_(new ProgressPage(*this)),
      ui_(std::make_shared<QtUiThread>()),
      presenter_({*this, *portPage_, *chunkPage_, *progressPage_, portPage_->Panel()}, dialogs,
                 std::move(setup), ui_) {
  setWindowIcon(QIcon(QString::fromLatin1(kAppIconPath)));
  setWindowTitle(QString::fromLatin1(kWizardTitle));
  connect(&NextButton(), &QPushButton::clicked, this, [this] { presenter_.OnNext(); });
  connect(&BackButton(), &QPushButton::clicked, this, [this] { presenter_.OnBack(); });
  connect(&ExitButton(), &QPushButton::clicked, this, &QDialog::reject);
  // F1 and the frame's context menu stand in for the About item of a system menu.
  connect(new QShortcut(QKeySequence(Qt::Key_F1), this), &QShortcut::activated, this,
          &UpgradeWizard::ShowAbout);
  // Both pages are wired before Start, so their actions already reach the presenter whatever Start
  // shows.
  portPage_->Wire(presenter_);
  chunkPage_->Wire(presenter_.Chunks());
  presenter_.Start();
  portPage_->Controls().Find(kPortList)->setFocus();
}

UpgradeWizard::~UpgradeWizard() = default;

QPushButton& UpgradeWizard::BackButton() const {
  return controls_.Get<QPushButton>(kBackButton);
}

QPushButton& UpgradeWizard::NextButton() const {
  return controls_.Get<QPushButton>(kNextButton);
}

QPushButton& UpgradeWizard::ExitButton() const {
  return controls_.Get<QPushButton>(kCancelButton);
}

// Each page is visible only when page names it, so the pages, which share one spot, never overlap;
// a value naming none hides all three.
void UpgradeWizard::ShowPage(WizardPage page) {
  portPage_->setVisible(page == WizardPage::Port);
  chunkPage_->setVisible(page == WizardPage::Chunks);
  progressPage_->setVisible(page == WizardPage::Progress);
}

void UpgradeWizard::EnableNext(bool enabled) {
  NextButton().setEnabled(enabled);
}

void UpgradeWizard::EnableBack(bool enabled) {
  BackButton().setEnabled(enabled);
}

// QDialog::reject, and with it Exit and the close box, ends in done, so the presenter is closed
// before the dialog finishes.
void UpgradeWizard::done(int result) {
  presenter_.Close();
  QDialog::done(result);
}

bool UpgradeWizard::FinishJobs(std::chrono::milliseconds limit) {
  return presenter_.FinishJobs(limit);
}

void UpgradeWizard::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  // An empty About text leaves its entry out.
  const QAction* about = std::strlen(kAboutMenuText) == 0
                             ? nullptr
                             : menu.addAction(QString::fromLatin1(kAboutMenuText));
  const QAction* production = menu.addAction(QString::fromLatin1(kProductionMenuText));
  const QAction* chosen = menu.exec(event->globalPos());
  // about is null when its entry is left out, and exec gives null when the menu is dismissed;
  // without the null check that case would open About.
  if (chosen != nullptr && chosen == about) {
    ShowAbout();
  } else if (chosen == production) {
    ShowProduction();
  }
}

void UpgradeWizard::ShowAbout() {
  AboutDialog about(this);
  about.exec();
}

void UpgradeWizard::ShowProduction() {
  // The ports are looked up afresh from settings_.text each time, and the window lives on the
  // stack, so it is gone once exec returns.
  ProductionWindow production(this, dialogs_, settings_,
                              ProductionPorts(platform::PresentPorts(settings_.text)));
  production.exec();
}
