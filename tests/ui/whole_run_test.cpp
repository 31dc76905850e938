#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <string>
#include <vector>

#include "errors/error_record.h"
#include "resources/resource_ids.h"
#include "support/error_block.h"
#include "support/held_box.h"
#include "support/programs.h"
#include "ui_test_support.h"
#include "workflow/job_thread.h"

namespace {

using ui_test::LabelText;

// The real wizard, its jobs and the simulated box behind a virtual line, from the first "Next"
// to the box's flash.
class WholeRunTest : public ui_test::WizardOnVirtualLine {
 protected:
  int Bar(const DialogControls& controls, int32_t id) const {
    return controls.Get<QProgressBar>(id).value();
  }
  void ExpectFullBar(const DialogControls& controls, int32_t bar, int32_t percent) const {
    EXPECT_EQ(Bar(controls, bar), 100) << bar;
    EXPECT_EQ(LabelText(controls, percent), "100%") << percent;
  }
  QCheckBox& ChunkBox(int32_t id) const { return wizard->Chunks().Controls().Get<QCheckBox>(id); }
};

TEST_F(WholeRunTest, ConnectsAndWritesTheWholeImage) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  ChooseImage();
  ChunkBox(kIncludeBootBox).click();
  ASSERT_NO_FATAL_FAILURE(Download());

  const DialogControls& progress = wizard->Progress().Controls();
  EXPECT_EQ(LabelText(progress, kMessageLine1), "Success to Download.");
  EXPECT_EQ(LabelText(progress, kMessageLine2), "press \"Back\" to upgrade other.");
  ExpectFullBar(progress, kDownloadBar, kDownloadPercent);
  ExpectFullBar(progress, kBurnBar, kBurnPercent);
  EXPECT_FALSE(progress.Find(kVerifyBar)->isVisible());
  EXPECT_TRUE(dialogs.messages.empty());
  EXPECT_EQ(box.Flash(), flash.AfterWholeImage(true));
  EXPECT_TRUE(box.Rebooted());
  EXPECT_FALSE(line.IsOpen());

  wizard->BackButton().click();
  EXPECT_TRUE(wizard->Port().isVisible());
  EXPECT_TRUE(wizard->NextButton().isEnabled());
}

// "Verify after burn" offers a copy of the flash first, and reads what was burnt back.
TEST_F(WholeRunTest, VerifyKeepsABackupAndReadsTheBurntImageBack) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  ChooseImage();
  ChunkBox(kVerifyBox).click();
  dialogs.saveAnswers.push_back(Path("before.abs"));
  ASSERT_NO_FATAL_FAILURE(Download());
  EXPECT_EQ(dialogs.saveRequests,
            std::vector<std::string>{"binary File(*.abs) |*.abs|binary File(*.bin) |*.bin| "
                                     "ext=abs"});
  const DialogControls& progress = wizard->Progress().Controls();
  EXPECT_EQ(LabelText(progress, kMessageLine1), "Success to Download.");
  for (const int32_t id : {kVerifyTitle, kVerifyBar, kVerifyPercent}) {
    EXPECT_TRUE(progress.Find(id)->isVisible()) << id;
  }
  ExpectFullBar(progress, kVerifyBar, kVerifyPercent);
  EXPECT_TRUE(dialogs.messages.empty());
  EXPECT_EQ(test_support::ReadBytes(Path("before.abs")), flash.Old());
  EXPECT_EQ(box.Flash(), flash.AfterWholeImage(false));
}

TEST_F(WholeRunTest, UploadWritesTheFlashIntoTheChosenFile) {
  dialogs.saveAnswers.push_back(Path("dump.abs"));
  wizard->Port().DumpButton().click();
  EXPECT_FALSE(wizard->NextButton().isEnabled());
  EXPECT_FALSE(wizard->Port().DumpButton().isVisible());
  const DialogControls& panel = wizard->Port().Panel().Controls();
  auto& finish = panel.Get<QPushButton>(kFinishButton);
  ASSERT_TRUE(ui_test::WaitUntil([&finish] { return finish.isVisible(); }, kJobWaitMs))
      << dialogs.messages.size() << " messages";
  EXPECT_FALSE(panel.Find(kCancelButton)->isVisible());
  ExpectFullBar(panel, kUploadBar, kUploadPercent);
  for (const int32_t step : {kOpenPortDone, kTestPortDone, kUploadDone, kSaveDone}) {
    EXPECT_TRUE(panel.Find(step)->isVisible()) << step;
    EXPECT_EQ(LabelText(panel, step), "Finished") << step;
  }
  EXPECT_TRUE(panel.Find(kSavedPathText)->isVisible());
  EXPECT_EQ(LabelText(panel, kSavedPathText),
            QString::fromStdString("Saved to " + Path("dump.abs")));
  EXPECT_EQ(test_support::ReadBytes(Path("dump.abs")), box.Flash());
  EXPECT_TRUE(dialogs.messages.empty());

  finish.click();
  EXPECT_FALSE(wizard->Port().Panel().isVisible());
  EXPECT_TRUE(wizard->Port().DumpButton().isVisible());
  EXPECT_TRUE(wizard->NextButton().isEnabled());
}

// Closing the window in the middle of a download stops the download at its next check; the job
// ends without the window (nothing burnt, the reboot sent, which a box still taking data
// swallows, the port closed), and the program can end as soon as it has. The line is then ready
// for another window's jobs.
TEST_F(WholeRunTest, ClosingDuringADownloadStopsItAndLetsTheProgramEnd) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  ChooseImage();
  test_support::HeldBox held(target);
  line.SetTarget(&held);
  wizard->NextButton().click();
  // The user-interface thread keeps serving the job's calls until the package is held.
  ASSERT_TRUE(ui_test::WaitUntil([&held] { return held.Held(); }, kJobWaitMs));

  wizard->close();
  EXPECT_FALSE(wizard->isVisible());
  held.Release();
  // The job ends of its own accord, before anything else stops it: its turn on the line is
  // free again.
  link->TakeTurn().unlock();
  EXPECT_FALSE(line.IsOpen());
  EXPECT_EQ(box.Flash(), flash.Old()) << "nothing was burnt";
  EXPECT_EQ(dir.ReadFile(kErrorLogName),
            test_support::ErrorBlock(OP_TRANSFERRAW, STEP_USER_OPERATE, RC_USER_CANCELED) +
                test_support::ErrorBlock(OP_REBOOT, STEP_SEND_COMMAND, RC_SEND_COMMAND_ERROR));
  EXPECT_TRUE(dialogs.messages.empty()) << "no message reaches a closed window";
  EXPECT_TRUE(wizard->FinishJobs(kJobStopLimit));

  Restart();
  ASSERT_NO_FATAL_FAILURE(Connect());
}

}  // namespace
