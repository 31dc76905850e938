/*
 * Exercises the upgrade wizard's port, chunk and progress pages and the upload panel over the port
 * page against a virtual serial line. Most tests use the WizardOnVirtualLine fixture: they click
 * the wizard's buttons, then wait for the background job by polling a button's state or the
 * scripted dialogs' messages, and check status lines, the visible page and which buttons are
 * enabled. The WizardCreation tests build the wizard themselves in a temporary work folder to
 * cover how setting.txt is found and what a missing or broken one does. Connect must come before
 * ChooseImage, and ChooseImage before Download, since each builds on the page the step before it
 * left.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <array>
#include <filesystem>
#include <memory>

#include "platform/virtual_line.h"
#include "resources/dialog_templates.h"
#include "resources/resource_ids.h"
#include "support/temp_dir.h"
#include "ui/production_window.h"
#include "ui/upgrade_wizard.h"
#include "ui_test_support.h"
#include "workflow/job_thread.h"

namespace {

using ui_test::LabelText;
using WizardTest = ui_test::WizardOnVirtualLine;

// Reads a label on the port page by its control id; a cleared line reads as the empty string.
QString PortLine(UpgradeWizard& wizard, int32_t id) {
  return LabelText(wizard.Port().Controls(), id);
}
QString ProgressLine(UpgradeWizard& wizard, int32_t id) {
  return LabelText(wizard.Progress().Controls(), id);
}

TEST_F(WizardTest, StartsOnThePortPage) {
  EXPECT_EQ(wizard->windowTitle(), kWizardTitle);
  EXPECT_FALSE(wizard->windowIcon().isNull());
  EXPECT_EQ(VisiblePage(), 0);
  ExpectButtons(false, true);
  EXPECT_EQ(PortLine(*wizard, kStatusLine1), "");
  EXPECT_EQ(PortLine(*wizard, kStatusLine2), "");
  EXPECT_FALSE(wizard->Port().Controls().Find(kOpenFailureText)->isVisible());
  EXPECT_TRUE(wizard->Port().DumpButton().isEnabled());
}

// Without any setting.txt the user is asked whether to start with one of their own.
TEST(WizardCreation, WithoutSettingsOffersTheUsersOwnFile) {
  // With "no", Create gives no wizard and writes no file; with "yes", it gives a wizard and writes
  // the user's own setting.txt.
  for (const bool yes : {false, true}) {
    SCOPED_TRACE(yes);
    test_support::TempWorkDir dir;
    ui_test::ScriptedDialogs dialogs;
    dialogs.yes = yes;
    platform::VirtualLine line;
    // The same VirtualLine serves as both arguments of the link.
    const auto wizard = UpgradeWizard::Create(dialogs, std::make_shared<Link>(line, line));
    EXPECT_TRUE(dialogs.messages.empty());
    ASSERT_EQ(dialogs.questions.size(), 1u);
    // The file offered lies under the user configuration folder, in stbflash/setting.txt.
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
  // This file holds only a TRANSFER_FORMAT2 line, which Create reports as unreadable.
  dir.WriteFile("broken.txt", "[TRANSFER_FORMAT2]:2\n");
  for (const char* named : {"broken.txt", "missing.txt"}) {
    SCOPED_TRACE(named);
    ui_test::ScriptedDialogs dialogs;
    dialogs.yes = true;
    // No link is passed; both names fail while the settings are read, before any wizard exists.
    EXPECT_EQ(UpgradeWizard::Create(dialogs, nullptr, {named}), nullptr);
    EXPECT_TRUE(dialogs.questions.empty());
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.messages[0].text.starts_with("Fail to Read setting.txt\n\n"));
    EXPECT_NE(dialogs.messages[0].text.find((dir.Path() / named).string()), std::string::npos);
  }
  // Neither failure creates the user configuration folder, unlike the "yes" answer in the test
  // above.
  EXPECT_FALSE(std::filesystem::exists(dir.UserConfig()));
}

TEST(WizardCreation, TheLineStartsInTheSettingsProtocolVersion) {
  test_support::TempWorkDir dir;
  // The link reports protocol version 16 for this file before any connect has taken place.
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
  // Each case pairs an errno with its reason text and a word that the hint shown after it must
  // contain.
  const Case cases[] = {{ENOENT, "No such file or directory", "plug in the adapter"},
                        {EACCES, "Permission denied", "dialout"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    // Makes the next open of the line fail with this errno and reason.
    line.RefuseOpen(c.errorNumber, c.reason);
    wizard->NextButton().click();
    // Checked at once after the click: while the connect runs, the page shows the wait text and
    // the dump button is off.
    EXPECT_EQ(PortLine(*wizard, kStatusLine1), "Connect to STB, Please Wait ");
    EXPECT_FALSE(wizard->Port().DumpButton().isEnabled());
    EXPECT_FALSE(wizard->Port().Controls().Find(kOpenFailureText)->isVisible());
    EXPECT_EQ(VisiblePage(), 0);
    // Next becomes enabled again only when the connect job has ended; the wait is bounded by
    // kJobWaitMs.
    ASSERT_TRUE(
        ui_test::WaitUntil([this] { return wizard->NextButton().isEnabled(); }, kJobWaitMs));
    // The connect is over; the page no longer says it waits.
    EXPECT_EQ(PortLine(*wizard, kStatusLine1), "");
    EXPECT_EQ(PortLine(*wizard, kStatusLine2), "Open Serail Port Failed");
    EXPECT_TRUE(wizard->Port().Controls().Find(kOpenFailureText)->isVisible());
    const std::string explanation = PortLine(*wizard, kOpenFailureText).toStdString();
    // The explanation reads port, arrow, device, colon, reason and dash, for example "COM1 →
    // /tmp/box-line: Permission denied — …", and the hint follows the dash.
    EXPECT_THAT(explanation, testing::StartsWith(std::string("COM1 \u2192 /tmp/box-line: ") +
                                                 c.reason + " \u2014 "));
    EXPECT_THAT(explanation, testing::HasSubstr(c.hint));
    EXPECT_TRUE(wizard->Port().DumpButton().isEnabled());
    ExpectButtons(false, true);
    EXPECT_EQ(VisiblePage(), 0);
    // A failed connect is told on the page only, never in a message box.
    EXPECT_TRUE(dialogs.messages.empty());
  }
}

TEST_F(WizardTest, ConnectShowsTheBoxsChunksOnTheChunkPage) {
  wizard->NextButton().click();
  EXPECT_EQ(PortLine(*wizard, kStatusLine1), "Connect to STB, Please Wait ");
  ASSERT_NO_FATAL_FAILURE(Connect());
  EXPECT_EQ(VisiblePage(), 1);
  ExpectButtons(true, true);
  QStringList names;
  // Collects the first column of each top-level item in list order.
  for (int item = 0; item < wizard->Chunks().List().topLevelItemCount(); ++item) {
    names << wizard->Chunks().List().topLevelItem(item)->text(0);
  }
  EXPECT_EQ(names, QStringList({"boot", "kernel", "rootfs", "data"})) << "config is masked";
  EXPECT_EQ(PortLine(*wizard, kStatusLine1), "");
  EXPECT_EQ(PortLine(*wizard, kStatusLine2), "");
  EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(WizardTest, IncompleteChoiceKeepsTheChunkPage) {
  // With the whole-image mode left on, no image file has been chosen; after the kUpdateAllBox
  // click switches to chunk mode, no chunk has been chosen.
  for (const auto& [wholeImage, complaint] :
       {std::pair{true, "Please Select bin file to Upgrade."},
        std::pair{false, "Please Select chunk file to Upgrade."}}) {
    SCOPED_TRACE(complaint);
    Restart();
    ASSERT_NO_FATAL_FAILURE(Connect());
    if (!wholeImage) {
      wizard->Chunks().Controls().Get<QCheckBox>(kUpdateAllBox).click();
    }
    // Drops anything Connect left, so only the complaint from this Next is counted.
    dialogs.messages.clear();
    wizard->NextButton().click();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, complaint);
    EXPECT_EQ(dialogs.messages[0].icon, MessageIcon::Warning);
    EXPECT_EQ(VisiblePage(), 1);
    ExpectButtons(true, true);
  }
}

TEST_F(WizardTest, DownloadStartsOnAResetProgressPage) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  ChooseImage();
  // What an earlier download left.
  wizard->Progress().ShowProgress(ProgressBar::Download, 100);
  wizard->Progress().ShowMessageLine1("Download Failed!");
  line.RefuseOpen(ENOENT, "No such file or directory");
  wizard->NextButton().click();
  EXPECT_EQ(VisiblePage(), 2);
  // Both buttons stay off while the download runs; Back comes on only when it ends.
  ExpectButtons(false, false);
  EXPECT_EQ(ProgressLine(*wizard, kDownloadPercent), "0%");
  EXPECT_EQ(ProgressLine(*wizard, kMessageLine1), "");
  ASSERT_TRUE(ui_test::WaitUntil([this] { return wizard->BackButton().isEnabled(); }, kJobWaitMs));
  EXPECT_EQ(ProgressLine(*wizard, kMessageLine1), "Open Serail Port Failed");
  EXPECT_EQ(ProgressLine(*wizard, kMessageLine2), "");
  ExpectButtons(true, false);
}

TEST_F(WizardTest, BackAfterAFailedDownloadKeepsTheChoicesForAnotherTry) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  ChooseImage();
  line.RefuseOpen(ENOENT, "No such file or directory");
  // The refused open makes this download fail; Back then returns to the chunk page with the chosen
  // image still filled in.
  ASSERT_NO_FATAL_FAILURE(Download());
  wizard->BackButton().click();
  EXPECT_EQ(VisiblePage(), 1);
  ExpectButtons(true, true);
  EXPECT_EQ(wizard->Chunks().Controls().Get<QLineEdit>(kImagePathField).text(),
            QString::fromStdString(Path("new.abs")));

  // With the device back, a second download reuses the earlier connect and choices.
  line.SetDevicePresent(true);
  ASSERT_NO_FATAL_FAILURE(Download());  // without a new connect
  EXPECT_EQ(ProgressLine(*wizard, kMessageLine1), "Success to Download.");
  EXPECT_EQ(box.Flash(), flash.AfterWholeImage(false));
}

TEST_F(WizardTest, BackAfterASuccessStartsOverOnAClearPortPage) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  ChooseImage();
  ASSERT_NO_FATAL_FAILURE(Download());
  EXPECT_EQ(ProgressLine(*wizard, kMessageLine1), "Success to Download.");
  ExpectButtons(true, false);
  // A stale status line shows that Back after a success clears the port page.
  wizard->Port().ShowStatusLine2("Test serial port ...");  // what an old connect left
  wizard->BackButton().click();
  EXPECT_EQ(VisiblePage(), 0);
  ExpectButtons(false, true);
  EXPECT_EQ(PortLine(*wizard, kStatusLine2), "");
  EXPECT_TRUE(wizard->Port().DumpButton().isEnabled());
}

TEST_F(WizardTest, FailedUploadWaitsForCancelWhichRestoresThePortPage) {
  line.RefuseOpen(ENOENT, "No such file or directory");
  dir.WriteFile("dump.abs", "old contents");
  // Queues the path that the save dialog will answer with for the dump.
  dialogs.saveAnswers.push_back(Path("dump.abs"));
  wizard->Port().DumpButton().click();
  const UploadPanel& panel = wizard->Port().Panel();
  EXPECT_TRUE(panel.isVisible());
  EXPECT_FALSE(wizard->Port().DumpButton().isVisible());
  EXPECT_FALSE(wizard->Port().Controls().Find(kPortList)->isVisible());
  EXPECT_FALSE(wizard->NextButton().isEnabled());
  // An upload failure comes as a message box, unlike a connect failure, which stays on the page.
  ASSERT_TRUE(ui_test::WaitUntil([this] { return !dialogs.messages.empty(); }, kJobWaitMs));
  EXPECT_THAT(dialogs.messages[0].text,
              testing::StartsWith("Can not open serial port!\n\nCOM1 \u2192 /tmp/box-line: "));
  EXPECT_EQ(dialogs.messages[0].caption, "Error");
  EXPECT_EQ(dialogs.messages[0].icon, MessageIcon::None);
  // The step that failed says so.
  EXPECT_EQ(LabelText(panel.Controls(), kOpenPortDone), "Failed");
  EXPECT_TRUE(panel.Controls().Find(kOpenPortDone)->isVisible());
  // The earlier file keeps its contents because the failed upload never wrote a dump.
  EXPECT_EQ(dir.ReadFile("dump.abs"), "old contents");  // kept: no dump replaced it
  EXPECT_TRUE(panel.Controls().Find(kCancelButton)->isVisible());
  EXPECT_FALSE(panel.Controls().Find(kFinishButton)->isVisible());

  // A stale status line shows that Cancel clears the port page's second line.
  wizard->Port().ShowStatusLine2("Test serial port .");  // what an old connect left
  panel.Controls().Get<QPushButton>(kCancelButton).click();
  EXPECT_FALSE(panel.isVisible());
  EXPECT_TRUE(wizard->Port().DumpButton().isVisible());
  EXPECT_TRUE(wizard->Port().Controls().Find(kPortList)->isVisible());
  EXPECT_EQ(PortLine(*wizard, kStatusLine2), "");
  EXPECT_TRUE(wizard->NextButton().isEnabled());
}

// An upload cancelled while it still waited for its turn on the line (another job held it)
// never starts: it sends nothing, shows nothing, makes no file, and leaves the line ready for
// the next window's jobs.
TEST_F(WizardTest, UploadCancelledBeforeItsTurnNeverStarts) {
  // Holding the line's turn keeps the upload queued; Cancel is clicked before the turn is
  // released, so the upload never gets the line.
  Link::Turn otherJob = link->TakeTurn();
  dialogs.saveAnswers.push_back(Path("dump.abs"));
  wizard->Port().DumpButton().click();
  const DialogControls& panel = wizard->Port().Panel().Controls();
  panel.Get<QPushButton>(kCancelButton).click();
  otherJob.unlock();

  wizard->ExitButton().click();
  // FinishJobs returns true here, meaning every job ended within kJobStopLimit.
  EXPECT_TRUE(wizard->FinishJobs(kJobStopLimit));
  EXPECT_TRUE(line.Transcript().empty());
  EXPECT_FALSE(line.IsOpen());
  EXPECT_FALSE(std::filesystem::exists(Path("dump.abs")));
  EXPECT_TRUE(dialogs.messages.empty());

  // A fresh wizard that can still connect shows the line was left ready.
  Restart();
  ASSERT_NO_FATAL_FAILURE(Connect());
}

// The control on each page that has the keyboard focus when a key is pressed.
QWidget& FocusOnPage(UpgradeWizard& wizard, int page) {
  // Page 0 focuses the port list, page 1 the image path field, and any later page the progress
  // page itself.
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
  // Each pass starts afresh and walks to the page under test: page 1 needs a connect, and page 2
  // also needs a successful download.
  for (int page = 0; page < 3; ++page) {
    SCOPED_TRACE(page);
    Restart();
    if (page >= 1) {
      ASSERT_NO_FATAL_FAILURE(Connect());
    }
    if (page == 2) {
      ChooseImage();
      ASSERT_NO_FATAL_FAILURE(Download());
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
    // No Restart is done here: each pass builds on the page the previous pass reached, so one
    // connect leads to page 1 and a download then leads to page 2.
    if (page == 1) {
      ASSERT_NO_FATAL_FAILURE(Connect());
    }
    if (page == 2) {
      ChooseImage();
      ASSERT_NO_FATAL_FAILURE(Download());
    }
    const bool back = wizard->BackButton().isEnabled();
    const bool next = wizard->NextButton().isEnabled();
    // Kept so the check below can show that Enter started no connect.
    const QString status = PortLine(*wizard, kStatusLine1);
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
      QTest::keyClick(&FocusOnPage(*wizard, page), key);
    }
    EXPECT_TRUE(wizard->isVisible());
    EXPECT_EQ(VisiblePage(), page);
    ExpectButtons(back, next);
    EXPECT_EQ(PortLine(*wizard, kStatusLine1), status) << "no job was started";
  }
}

// The connect cannot end without the user-interface thread, which serves no event here: it is
// still running when "Exit" closes the frame, and ends, its port closed, within the frame's
// finish. Nothing it reports reaches the closed frame, however long the thread serves events.
TEST_F(WizardTest, ExitClosesTheFrameWhileAJobRunsAndTheJobEnds) {
  constexpr int kServeMs = 200;
  constexpr const char* kConnecting = "Connect to STB, Please Wait ";
  wizard->NextButton().click();
  wizard->ExitButton().click();
  EXPECT_FALSE(wizard->isVisible());
  EXPECT_EQ(wizard->result(), QDialog::Rejected);
  // This wait is expected to time out: for kServeMs the connect text stays, no second line appears
  // and no message arrives.
  EXPECT_FALSE(ui_test::WaitUntil(
      [this] {
        return PortLine(*wizard, kStatusLine1) != kConnecting ||
               !PortLine(*wizard, kStatusLine2).isEmpty() || !dialogs.messages.empty();
      },
      kServeMs));
  // The job ends within the finish, and the line is closed after it.
  EXPECT_TRUE(wizard->FinishJobs(kJobStopLimit));
  EXPECT_FALSE(line.IsOpen());
}

// Closes the About box that is open, after noting what it shows.
void ReadAndCloseAbout(QDialog& about, QStringList& seen) {
  seen << about.windowTitle();
  // Records every label that has text, in the order findChildren gives them.
  for (const QLabel* label : about.findChildren<QLabel*>()) {
    if (!label->text().isEmpty()) {
      seen << label->text();
    }
  }
  for (QPushButton* button : about.findChildren<QPushButton*>()) {
    // Clicking the default button closes the box and records its caption.
    if (button->isDefault()) {
      seen << button->text();
      button->click();
    }
  }
}

TEST_F(WizardTest, F1OpensTheAboutBox) {
  // The F1 key goes to the active window, so the wizard is made active first.
  QApplication::setActiveWindow(wizard.get());
  QStringList seen;
  // Runs on the next QDialog that is shown; Seen reports whether it ran.
  const ui_test::OnNextWindow<QDialog> about(
      [&seen](QDialog& dialog) { ReadAndCloseAbout(dialog, seen); });
  QTest::keyClick(wizard.get(), Qt::Key_F1);
  EXPECT_TRUE(about.Seen());
  EXPECT_EQ(seen, QStringList({"About stbflash", "stbflash Version 1.0", "ok"}));
}

TEST_F(WizardTest, ContextMenuOffersTheAboutBox) {
  QStringList seen;
  const ui_test::OnNextWindow<QMenu> menu([&seen](QMenu& shown) {
    seen << ui_test::EntryTexts(shown);
    ui_test::ChooseEntry(shown, kAboutMenuText);
  });
  const ui_test::OnNextWindow<QDialog> about(
      [&seen](QDialog& dialog) { ReadAndCloseAbout(dialog, seen); });
  // The event is placed at (5,5) in the wizard, with the global position mapped from the same
  // point.
  QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5),
                          wizard->mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(wizard.get(), &event);
  EXPECT_TRUE(menu.Seen());
  EXPECT_TRUE(about.Seen());
  EXPECT_EQ(seen, QStringList({kAboutMenuText, kProductionMenuText, "About stbflash",
                               "stbflash Version 1.0", "ok"}));
}

// The production window opens modal over the wizard on the ports present, and closing it leaves
// the wizard's page as it was.
TEST_F(WizardTest, ContextMenuOpensTheProductionWindow) {
  QStringList seen;
  const ui_test::OnNextWindow<QMenu> menu(
      [](QMenu& shown) { ui_test::ChooseEntry(shown, kProductionMenuText); });
  const ui_test::OnNextWindow<QDialog> production([&seen](QDialog& dialog) {
    // The cast fails for any other dialog; the ASSERT then leaves only this lambda, so
    // production.Seen still comes out true.
    auto* window = dynamic_cast<ProductionWindow*>(&dialog);
    ASSERT_NE(window, nullptr);
    seen << window->windowTitle() << window->TileOf(0).Tick().text();
    EXPECT_TRUE(window->isModal());
    window->Controls().Get<QPushButton>(kCancelButton).click();
  });
  QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5),
                          wizard->mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(wizard.get(), &event);
  EXPECT_TRUE(menu.Seen());
  EXPECT_TRUE(production.Seen());
  // Tile 0's tick caption names the port and then its device.
  EXPECT_EQ(seen, QStringList({"stbflash production bench", "COM1  /tmp/box-line"}));
  EXPECT_EQ(VisiblePage(), 0);
  ExpectButtons(false, true);
  EXPECT_TRUE(wizard->isVisible());
}

TEST_F(WizardTest, EveryPercentageLabelHoldsOneHundredPercent) {
  const std::array<QLabel*, 4> labels = {
      &wizard->Progress().Controls().Get<QLabel>(kDownloadPercent),
      &wizard->Progress().Controls().Get<QLabel>(kBurnPercent),
      &wizard->Progress().Controls().Get<QLabel>(kVerifyPercent),
      &wizard->Port().Panel().Controls().Get<QLabel>(kUploadPercent)};
  for (QLabel* label : labels) {
    // "100%" is the widest text these labels show, so its size hint must fit within the label's
    // width.
    label->setText(QStringLiteral("100%"));
    EXPECT_LE(label->sizeHint().width(), label->width()) << label->objectName().toStdString();
  }
}

TEST_F(WizardTest, TheSidePictureStandsAtOnePlaceOnEveryPage) {
  const std::array<QWidget*, 4> pages = {&wizard->Port(), &wizard->Chunks(), &wizard->Progress(),
                                         &wizard->Port().Panel()};
  std::vector<QRect> places;
  for (QWidget* page : pages) {
    // Only the page's direct child labels that carry a pixmap count as the side picture.
    for (const QLabel* label : page->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
      if (!label->pixmap().isNull()) {
        places.push_back(QRect(label->mapTo(wizard.get(), QPoint(0, 0)), label->size()));
      }
    }
  }
  // Exactly one such picture on each of the four pages.
  ASSERT_EQ(places.size(), pages.size());
  for (const QRect& place : places) {
    EXPECT_EQ(place, places.front());
  }
}

}  // namespace
