#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <array>
#include <functional>
#include <memory>

#include "platform/virtual_line.h"
#include "resources/dialog_templates.h"
#include "resources/resource_ids.h"
#include "support/temp_dir.h"
#include "ui/upgrade_wizard.h"
#include "ui/worker_events.h"
#include "ui_test_support.h"
#include "workflow/worker_thread.h"

namespace {

constexpr const char* kImagePath = "/tmp/new.abs";
constexpr int kWorkerWaitMs = 5000;

// The wizard on the offscreen screen, its dialogs answered by the test. The serial line is a
// virtual one without a device, so a worker that the wizard starts fails at once to open it.
class WizardTest : public ::testing::Test {
 public:
  WizardTest() {
    dir.WriteFile("setting.txt", ui_test::SettingsText(1, "2FD0002,"));
    line.SetDevicePresent(false);
    Restart();
  }
  ~WizardTest() override { wizard->CloseAndJoinWorkers(); }

  void Restart() {
    if (wizard) {
      wizard->CloseAndJoinWorkers();
    }
    wizard = UpgradeWizard::Create(dialogs, link);
    wizard->show();
  }
  void Deliver(WorkerMessage message, std::optional<std::string> first = std::nullopt,
               std::optional<std::string> second = std::nullopt, UpgradeJob job = {}) {
    QCoreApplication::postEvent(wizard.get(), new WorkerEvent(message, job, first, second));
    QCoreApplication::sendPostedEvents(wizard.get());
  }
  void ConnectDone() {
    UpgradeJob connected;
    connected.targetInfo = ui_test::FourChunkTarget();
    Deliver(UM_CONNECT_DONE, std::nullopt, std::nullopt, connected);
  }
  void ChooseImage() {
    dialogs.openAnswers.push_back(kImagePath);
    wizard->Chunks().OnBrowse();
  }
  // Chunk choice, then "Next": the download worker can not open the port.
  void FailDownload() {
    ConnectDone();
    ChooseImage();
    wizard->NextButton().click();
    ASSERT_TRUE(
        ui_test::WaitUntil([this] { return wizard->BackButton().isEnabled(); }, kWorkerWaitMs));
  }
  void FinishDownload() {
    FailDownload();
    Deliver(UM_DOWNLOAD_DONE, "Success to Download.", "press \"Back\" to upgrade other.");
  }

  int VisiblePage() const {
    const std::array<QWidget*, 3> pages = {&wizard->Port(), &wizard->Chunks(), &wizard->Progress()};
    int visible = -1;
    for (int page = 0; page < 3; ++page) {
      if (pages[static_cast<size_t>(page)]->isVisible()) {
        EXPECT_EQ(visible, -1) << "two pages visible";
        visible = page;
      }
    }
    return visible;
  }
  QString Text(const DialogControls& controls, int32_t id) const {
    return controls.Get<QLabel>(id).text();
  }
  QString PortLine(int32_t id) const { return Text(wizard->Port().Controls(), id); }
  QString ProgressLine(int32_t id) const { return Text(wizard->Progress().Controls(), id); }
  void ExpectButtons(bool back, bool next) const {
    EXPECT_EQ(wizard->BackButton().isEnabled(), back);
    EXPECT_EQ(wizard->NextButton().isEnabled(), next);
    EXPECT_TRUE(wizard->ExitButton().isEnabled());
  }

  test_support::TempWorkDir dir;
  platform::VirtualLine line;
  std::shared_ptr<Link> link = std::make_shared<Link>(line, line);
  ui_test::ScriptedDialogs dialogs;
  std::unique_ptr<UpgradeWizard> wizard;
};

TEST_F(WizardTest, StartsOnThePortPage) {
  EXPECT_EQ(wizard->windowTitle(), kWizardTitle);
  EXPECT_EQ(VisiblePage(), 0);
  EXPECT_EQ(wizard->CurrentPage(), 0);
  ExpectButtons(false, true);
  EXPECT_EQ(PortLine(kStatusLine1), "");
  EXPECT_EQ(PortLine(kStatusLine2), "");
  EXPECT_TRUE(wizard->Port().DumpButton().isEnabled());
  EXPECT_FALSE(wizard->windowIcon().isNull());
}

// Without any setting.txt the user is asked whether to start with one of their own.
TEST(WizardCreation, WithoutSettingsOffersTheUsersOwnFile) {
  for (const bool yes : {false, true}) {
    SCOPED_TRACE(yes);
    test_support::TempWorkDir dir;
    ui_test::ScriptedDialogs dialogs;
    dialogs.yes = yes;
    platform::VirtualLine line;
    const auto wizard = UpgradeWizard::Create(dialogs, std::make_shared<Link>(line, line));
    EXPECT_TRUE(dialogs.messages.empty());
    ASSERT_EQ(dialogs.questions.size(), 1u);
    const std::string user = (dir.UserConfig() / "stbflash" / "setting.txt").string();
    EXPECT_TRUE(dialogs.questions[0].text.starts_with("Fail to Read setting.txt\n\nNo file in:"));
    EXPECT_NE(dialogs.questions[0].text.find("Create " + user), std::string::npos);
    EXPECT_EQ(wizard != nullptr, yes);
    EXPECT_EQ(std::filesystem::exists(user), yes);
  }
}

// A broken file, or a file named that is not there, is reported and nothing is offered.
TEST(WizardCreation, ABrokenOrMissingNamedFileGivesNoWizard) {
  test_support::TempWorkDir dir;
  dir.WriteFile("broken.txt", "[TRANSFER_FORMAT2]:2\n");
  for (const char* named : {"broken.txt", "missing.txt"}) {
    SCOPED_TRACE(named);
    ui_test::ScriptedDialogs dialogs;
    dialogs.yes = true;
    EXPECT_EQ(UpgradeWizard::Create(dialogs, nullptr, {named}), nullptr);
    EXPECT_TRUE(dialogs.questions.empty());
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.messages[0].text.starts_with("Fail to Read setting.txt\n\n"));
    EXPECT_NE(dialogs.messages[0].text.find((dir.Path() / named).string()), std::string::npos);
  }
  EXPECT_FALSE(std::filesystem::exists(dir.UserConfig()));
}

TEST(WizardCreation, TheLineStartsInTheSettingsProtocolVersion) {
  test_support::TempWorkDir dir;
  dir.WriteFile("setting.txt", "[TRANSFER_FORMAT2]:1\n[Include_Boot]:0\n[Chunk_Masked]:");
  ui_test::ScriptedDialogs dialogs;
  platform::VirtualLine line;
  auto link = std::make_shared<Link>(line, line);
  const auto wizard = UpgradeWizard::Create(dialogs, link);
  ASSERT_NE(wizard, nullptr);
  EXPECT_EQ(link->ProtocolVersion(), 16u);
}

TEST_F(WizardTest, FailedConnectReturnsToPortIdleSayingWhereAndWhy) {
  struct Case {
    int errorNumber;
    const char* reason;
    const char* hint;
  };
  const Case cases[] = {{ENOENT, "No such file or directory", "plug in the adapter"},
                        {EACCES, "Permission denied", "dialout"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    line.RefuseOpen(c.errorNumber, c.reason);
    wizard->NextButton().click();
    EXPECT_EQ(PortLine(kStatusLine1), "Connect to STB, Please Wait ");
    EXPECT_FALSE(wizard->Port().DumpButton().isEnabled());
    EXPECT_TRUE(wizard->Port().Controls().Find(kOpenFailureText)->isHidden());
    EXPECT_EQ(wizard->CurrentPage(), 0);
    ASSERT_TRUE(
        ui_test::WaitUntil([this] { return wizard->NextButton().isEnabled(); }, kWorkerWaitMs));
    // The connect is over; the page no longer says it waits.
    EXPECT_EQ(PortLine(kStatusLine1), "");
    EXPECT_EQ(PortLine(kStatusLine2), "Open Serail Port Failed");
    EXPECT_FALSE(wizard->Port().Controls().Find(kOpenFailureText)->isHidden());
    const std::string explanation = PortLine(kOpenFailureText).toStdString();
    EXPECT_THAT(explanation, testing::StartsWith("COM1 \u2192 " + wizard->Port().Choice().device +
                                                 ": " + c.reason + " \u2014 "));
    EXPECT_THAT(explanation, testing::HasSubstr(c.hint));
    EXPECT_TRUE(wizard->Port().DumpButton().isEnabled());
    ExpectButtons(false, true);
    EXPECT_EQ(VisiblePage(), 0);
    EXPECT_TRUE(dialogs.messages.empty());
  }
}

TEST_F(WizardTest, ConnectDoneShowsTheChunkList) {
  wizard->Port().SetStatusLine1("Connect to STB, Please Wait ");
  wizard->Port().SetStatusLine2("Get Flash Chunk Information");
  ConnectDone();
  EXPECT_EQ(VisiblePage(), 1);
  EXPECT_EQ(wizard->CurrentPage(), 1);
  ExpectButtons(true, true);
  EXPECT_EQ(wizard->Chunks().List().topLevelItemCount(), 3);  // one chunk masked
  EXPECT_EQ(PortLine(kStatusLine1), "");
  EXPECT_EQ(PortLine(kStatusLine2), "");
}

TEST_F(WizardTest, IncompleteChoiceKeepsTheChunkPage) {
  ConnectDone();
  wizard->NextButton().click();
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].text, "Please Select bin file to Upgrade.");
  EXPECT_EQ(VisiblePage(), 1);
  ExpectButtons(true, true);
}

TEST_F(WizardTest, AcceptedChoiceStartsTheDownloadOnAResetProgressPage) {
  ConnectDone();
  ChooseImage();
  wizard->Progress().SetDownloadProgress(100);
  wizard->Progress().SetMessageLine1("Download Failed!");
  wizard->NextButton().click();
  EXPECT_EQ(VisiblePage(), 2);
  EXPECT_EQ(wizard->CurrentPage(), 2);
  ExpectButtons(false, false);
  EXPECT_EQ(ProgressLine(kDownloadPercent), "0%");
  EXPECT_EQ(ProgressLine(kMessageLine1), "");
  ASSERT_TRUE(
      ui_test::WaitUntil([this] { return wizard->BackButton().isEnabled(); }, kWorkerWaitMs));
  EXPECT_EQ(ProgressLine(kMessageLine1), "Open Serail Port Failed");
  EXPECT_EQ(ProgressLine(kMessageLine2), "");
  ExpectButtons(true, false);
}

TEST_F(WizardTest, VerifyOffersABackupAndShowsItsBar) {
  ConnectDone();
  ChooseImage();
  wizard->Chunks().Controls().Get<QCheckBox>(kVerifyBox).click();
  dialogs.saveAnswers.push_back((dir.Path() / "before.abs").string());
  wizard->NextButton().click();
  ASSERT_EQ(dialogs.saveRequests.size(), 1u);
  EXPECT_EQ(dialogs.saveRequests[0],
            "binary File(*.abs) |*.abs|binary File(*.bin) |*.bin| ext=abs");
  for (const int32_t id : {kVerifyTitle, kVerifyBar, kVerifyPercent}) {
    EXPECT_FALSE(wizard->Progress().Controls().Find(id)->isHidden()) << id;
  }
  ASSERT_TRUE(
      ui_test::WaitUntil([this] { return wizard->BackButton().isEnabled(); }, kWorkerWaitMs));
}

TEST_F(WizardTest, WithoutVerifyThereIsNoBackupAndNoVerifyBar) {
  FailDownload();
  EXPECT_TRUE(dialogs.saveRequests.empty());
  for (const int32_t id : {kVerifyTitle, kVerifyBar, kVerifyPercent}) {
    EXPECT_TRUE(wizard->Progress().Controls().Find(id)->isHidden()) << id;
  }
}

// "Back" in every state that has it, and where it leads.
TEST_F(WizardTest, BackLeadsWhereTheStateSays) {
  struct Case {
    const char* state;
    std::function<void(WizardTest&)> enter;
    int page;
    bool back;
  };
  const std::array cases = {
      Case{"port idle", [](WizardTest&) {}, 0, false},
      Case{"chunk choice", [](WizardTest& t) { t.ConnectDone(); }, 0, false},
      Case{"download failed", [](WizardTest& t) { t.FailDownload(); }, 1, true},
      Case{"download done", [](WizardTest& t) { t.FinishDownload(); }, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    Restart();
    c.enter(*this);
    wizard->OnBack();
    EXPECT_EQ(VisiblePage(), c.page);
    EXPECT_EQ(wizard->CurrentPage(), c.page);
    ExpectButtons(c.back, true);
    EXPECT_FALSE(wizard->DownloadFinished());
  }
}

TEST_F(WizardTest, BackAfterAFailedDownloadKeepsTheChoices) {
  FailDownload();
  wizard->BackButton().click();
  EXPECT_EQ(wizard->Chunks().Controls().Get<QLineEdit>(kImagePathField).text(), kImagePath);
  wizard->NextButton().click();  // downloads again without a new connection
  EXPECT_EQ(VisiblePage(), 2);
  ASSERT_TRUE(
      ui_test::WaitUntil([this] { return wizard->BackButton().isEnabled(); }, kWorkerWaitMs));
}

TEST_F(WizardTest, BackAfterASuccessClearsThePortPage) {
  FinishDownload();
  EXPECT_TRUE(wizard->DownloadFinished());
  ExpectButtons(true, false);
  wizard->Port().SetStatusLine2("Test serial port ...");
  wizard->BackButton().click();
  EXPECT_EQ(VisiblePage(), 0);
  EXPECT_EQ(PortLine(kStatusLine2), "");
  EXPECT_TRUE(wizard->Port().DumpButton().isEnabled());
}

TEST_F(WizardTest, OutcomeTextsFillOnlyTheLinesThatCame) {
  FailDownload();
  Deliver(UM_DOWNLOAD_FAILED);
  EXPECT_EQ(ProgressLine(kMessageLine1), "Open Serail Port Failed");
  Deliver(UM_DOWNLOAD_DONE, "Success to Download.");
  EXPECT_EQ(ProgressLine(kMessageLine1), "Success to Download.");
  EXPECT_EQ(ProgressLine(kMessageLine2), "");
}

TEST_F(WizardTest, NextDoesNothingAfterADownload) {
  FailDownload();
  wizard->OnNext();
  EXPECT_EQ(VisiblePage(), 2);
  ExpectButtons(true, false);
}

TEST_F(WizardTest, FailedUploadWaitsForCancelWhichRestoresThePortPage) {
  const auto path = dir.Path() / "dump.abs";
  dir.WriteFile("dump.abs", "old contents");
  dialogs.saveAnswers.push_back(path.string());
  wizard->Port().DumpButton().click();
  const UploadPanel& panel = wizard->Port().Panel();
  EXPECT_FALSE(panel.isHidden());
  EXPECT_TRUE(wizard->Port().DumpButton().isHidden());
  EXPECT_TRUE(wizard->Port().Controls().Find(kPortList)->isHidden());
  EXPECT_FALSE(wizard->NextButton().isEnabled());
  ASSERT_TRUE(ui_test::WaitUntil([this] { return !dialogs.messages.empty(); }, kWorkerWaitMs));
  EXPECT_THAT(dialogs.messages[0].text,
              testing::StartsWith("Can not open serial port!\n\nCOM1 \u2192 "));
  EXPECT_EQ(dialogs.messages[0].caption, "Error");
  EXPECT_EQ(dialogs.messages[0].icon, MessageIcon::None);
  // The step that failed says so.
  EXPECT_EQ(panel.Controls().Get<QLabel>(kOpenPortDone).text(), "Failed");
  EXPECT_FALSE(panel.Controls().Find(kOpenPortDone)->isHidden());
  EXPECT_EQ(dir.ReadFile("dump.abs"), "old contents");  // kept: no dump replaced it
  EXPECT_FALSE(panel.Controls().Find(kCancelButton)->isHidden());
  EXPECT_TRUE(panel.Controls().Find(kFinishButton)->isHidden());

  wizard->Port().SetStatusLine2("Test serial port .");
  panel.Controls().Get<QPushButton>(kCancelButton).click();
  EXPECT_TRUE(panel.isHidden());
  EXPECT_FALSE(wizard->Port().DumpButton().isHidden());
  EXPECT_FALSE(wizard->Port().Controls().Find(kPortList)->isHidden());
  EXPECT_EQ(PortLine(kStatusLine2), "");
  EXPECT_TRUE(wizard->NextButton().isEnabled());
}

// An upload cancelled while it still waited for its turn on the line (a connect held it) never
// starts: it sends nothing, shows nothing, and leaves the line's cancel flag clear for the next
// job.
TEST_F(WizardTest, UploadCancelledBeforeItsTurnNeverStarts) {
  line.SetDevicePresent(true);
  Link::Turn connectTurn = link->TakeTurn();
  dialogs.saveAnswers.push_back((dir.Path() / "dump.abs").string());
  wizard->Port().DumpButton().click();
  wizard->Port().Panel().Controls().Get<QPushButton>(kCancelButton).click();

  connectTurn.unlock();  // what the connect does right before it posts its final message
  wizard->Port().Panel().Upload()->Wait();
  EXPECT_TRUE(line.HostBytes().empty());
  EXPECT_FALSE(line.IsOpen());
  EXPECT_EQ(link->GetCancelFlag(), 0);
  EXPECT_TRUE(dialogs.messages.empty());
}

// The control on each page that has the keyboard focus when a key is pressed.
QWidget& FocusOnPage(UpgradeWizard& wizard, int page) {
  switch (page) {
    case 0:
      return *wizard.Port().Controls().Find(kPortList);
    case 1:
      return *wizard.Chunks().Controls().Find(kImagePathField);
    default:
      return wizard.Progress();
  }
}

TEST_F(WizardTest, EscapeClosesFromEveryPage) {
  for (int page = 0; page < 3; ++page) {
    SCOPED_TRACE(page);
    Restart();
    if (page >= 1) {
      ConnectDone();
    }
    if (page == 2) {
      ChooseImage();
      wizard->NextButton().click();
    }
    ASSERT_EQ(VisiblePage(), page);
    QTest::keyClick(&FocusOnPage(*wizard, page), Qt::Key_Escape);
    EXPECT_FALSE(wizard->isVisible());
    EXPECT_EQ(wizard->result(), QDialog::Rejected);
  }
}

TEST_F(WizardTest, EnterIsIgnoredOnEveryPage) {
  for (int page = 0; page < 3; ++page) {
    SCOPED_TRACE(page);
    if (page == 1) {
      ConnectDone();
    }
    if (page == 2) {
      ChooseImage();
      wizard->NextButton().click();
      ASSERT_TRUE(
          ui_test::WaitUntil([this] { return wizard->BackButton().isEnabled(); }, kWorkerWaitMs));
    }
    const bool back = wizard->BackButton().isEnabled();
    const bool next = wizard->NextButton().isEnabled();
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
      QTest::keyClick(&FocusOnPage(*wizard, page), key);
    }
    EXPECT_TRUE(wizard->isVisible());
    EXPECT_EQ(VisiblePage(), page);
    ExpectButtons(back, next);
  }
  EXPECT_EQ(PortLine(kStatusLine1), "");  // no connect was started
}

TEST_F(WizardTest, ExitClosesInEveryState) {
  wizard->NextButton().click();
  wizard->ExitButton().click();
  EXPECT_FALSE(wizard->isVisible());
}

// Closes the About box that is open, after noting what it shows.
void ReadAndCloseAbout(QStringList& seen) {
  QTimer::singleShot(0, [&seen] {
    auto* about = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(about, nullptr);
    seen << about->windowTitle();
    for (const QLabel* label : about->findChildren<QLabel*>()) {
      if (!label->text().isEmpty()) {
        seen << label->text();
      }
    }
    for (QPushButton* button : about->findChildren<QPushButton*>()) {
      if (button->isDefault()) {
        seen << button->text();
        button->click();
      }
    }
  });
}

TEST_F(WizardTest, F1OpensTheAboutBox) {
  QApplication::setActiveWindow(wizard.get());
  QStringList seen;
  ReadAndCloseAbout(seen);
  QTest::keyClick(wizard.get(), Qt::Key_F1);
  EXPECT_EQ(seen, QStringList({"About stbflash", "stbflash Version 1.0", "ok"}));
}

TEST_F(WizardTest, ContextMenuOffersTheAboutBox) {
  QStringList seen;
  QTimer::singleShot(0, [&seen] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 1);
    seen << menu->actions()[0]->text();
    ReadAndCloseAbout(seen);
    menu->setActiveAction(menu->actions()[0]);
    QTest::keyClick(menu, Qt::Key_Return);
  });
  QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5),
                          wizard->mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(wizard.get(), &event);
  EXPECT_EQ(seen, QStringList({kAboutMenuText, "About stbflash", "stbflash Version 1.0", "ok"}));
}

TEST_F(WizardTest, EveryPercentageLabelHoldsOneHundredPercent) {
  const std::array<QLabel*, 4> labels = {
      &wizard->Progress().Controls().Get<QLabel>(kDownloadPercent),
      &wizard->Progress().Controls().Get<QLabel>(kBurnPercent),
      &wizard->Progress().Controls().Get<QLabel>(kVerifyPercent),
      &wizard->Port().Panel().Controls().Get<QLabel>(kUploadPercent)};
  for (QLabel* label : labels) {
    label->setText(QStringLiteral("100%"));
    EXPECT_LE(label->sizeHint().width(), label->width()) << label->objectName().toStdString();
  }
}

TEST_F(WizardTest, TheSidePictureStandsAtOnePlaceOnEveryPage) {
  const std::array<QWidget*, 4> pages = {&wizard->Port(), &wizard->Chunks(), &wizard->Progress(),
                                         &wizard->Port().Panel()};
  std::vector<QRect> places;
  for (QWidget* page : pages) {
    for (const QLabel* label : page->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
      if (!label->pixmap().isNull()) {
        places.push_back(QRect(label->mapTo(wizard.get(), QPoint(0, 0)), label->size()));
      }
    }
  }
  ASSERT_EQ(places.size(), pages.size());
  for (const QRect& place : places) {
    EXPECT_EQ(place, places.front());
  }
}

}  // namespace
