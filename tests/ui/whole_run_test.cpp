#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/virtual_line.h"
#include "resources/resource_ids.h"
#include "sim/bootloader.h"
#include "sim/image_builder.h"
#include "support/error_block.h"
#include "support/held_box.h"
#include "support/temp_dir.h"
#include "ui/upgrade_wizard.h"
#include "ui_test_support.h"

namespace {

constexpr int kJobWaitMs = 120000;

std::vector<uint8_t> ReadBytes(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// The demo layout with new contents behind the same bootloader.
std::vector<uint8_t> UpgradeImage() {
  auto layout = sim::DemoLayout();
  for (size_t i = 1; i < layout.size(); ++i) {
    layout[i].payloadSeed = static_cast<uint8_t>(40 + i);
  }
  return sim::BuildImage(layout);
}

// The real wizard, its workers and the simulated box behind a virtual line.
class WholeRunTest : public ::testing::Test {
 protected:
  WholeRunTest() {
    dir.WriteFile("setting.txt", ui_test::SettingsText(1, ""));
    line.SetTarget(&target);
    wizard = UpgradeWizard::Create(dialogs, link);
    wizard->show();
  }
  ~WholeRunTest() override {
    if (wizard) {
      wizard->CloseAndJoinWorkers();
    }
  }

  void ConnectAndChooseImage(const std::vector<uint8_t>& image) {
    wizard->NextButton().click();
    ASSERT_TRUE(ui_test::WaitUntil([this] { return wizard->CurrentPage() == 1; }, kJobWaitMs))
        << dialogs.messages.size() << " messages";
    WriteBytes(dir.Path() / "new.abs", image);
    dialogs.openAnswers.push_back((dir.Path() / "new.abs").string());
    wizard->Chunks().OnBrowse();
    wizard->Chunks().Controls().Get<QCheckBox>(kIncludeBootBox).setChecked(true);
  }

  QString Label(const DialogControls& controls, int32_t id) const {
    return controls.Get<QLabel>(id).text();
  }
  int Bar(const DialogControls& controls, int32_t id) const {
    return controls.Get<QProgressBar>(id).value();
  }

  test_support::TempWorkDir dir;
  const std::vector<uint8_t> oldFlash = sim::BuildImage(sim::DemoLayout());
  sim::Bootloader box{oldFlash, sim::Config{}};
  sim::VirtualTarget target{box};
  platform::VirtualLine line;
  std::shared_ptr<Link> link = std::make_shared<Link>(line, line);
  ui_test::ScriptedDialogs dialogs;
  std::unique_ptr<UpgradeWizard> wizard;
};

TEST_F(WholeRunTest, ConnectsAndWritesTheWholeImage) {
  const std::vector<uint8_t> image = UpgradeImage();
  ConnectAndChooseImage(image);
  EXPECT_EQ(wizard->Chunks().List().topLevelItemCount(),
            static_cast<int>(sim::DemoLayout().size()));
  wizard->NextButton().click();
  ASSERT_TRUE(ui_test::WaitUntil([this] { return wizard->BackButton().isEnabled(); }, kJobWaitMs));

  const DialogControls& progress = wizard->Progress().Controls();
  EXPECT_EQ(Label(progress, kMessageLine1), "Success to Download.");
  EXPECT_EQ(Label(progress, kMessageLine2), "press \"Back\" to upgrade other.");
  EXPECT_EQ(Bar(progress, kDownloadBar), 100);
  EXPECT_EQ(Label(progress, kDownloadPercent), "100%");
  EXPECT_EQ(Bar(progress, kBurnBar), 100);
  EXPECT_EQ(Label(progress, kBurnPercent), "100%");
  EXPECT_TRUE(dialogs.messages.empty());
  ASSERT_GE(box.Flash().size(), image.size());
  EXPECT_TRUE(std::equal(image.begin(), image.end(), box.Flash().begin()));
  EXPECT_TRUE(box.Rebooted());

  wizard->BackButton().click();
  EXPECT_EQ(wizard->CurrentPage(), 0);
  EXPECT_TRUE(wizard->Port().isVisible());
  EXPECT_TRUE(wizard->NextButton().isEnabled());
}

TEST_F(WholeRunTest, UploadWritesTheFlashIntoTheChosenFile) {
  const auto path = dir.Path() / "dump.abs";
  dialogs.saveAnswers.push_back(path.string());
  wizard->Port().DumpButton().click();
  EXPECT_FALSE(wizard->NextButton().isEnabled());
  EXPECT_TRUE(wizard->Port().DumpButton().isHidden());
  const DialogControls& panel = wizard->Port().Panel().Controls();
  auto& finish = panel.Get<QPushButton>(kFinishButton);
  ASSERT_TRUE(ui_test::WaitUntil([&finish] { return !finish.isHidden(); }, kJobWaitMs))
      << dialogs.messages.size() << " messages";
  EXPECT_TRUE(panel.Get<QPushButton>(kCancelButton).isHidden());
  EXPECT_EQ(Label(panel, kUploadPercent), "100%");
  for (const int32_t step : {kOpenPortDone, kTestPortDone, kUploadDone, kSaveDone}) {
    EXPECT_FALSE(panel.Find(step)->isHidden()) << step;
    EXPECT_EQ(Label(panel, step), "Finished") << step;
  }
  EXPECT_FALSE(panel.Find(kSavedPathText)->isHidden());
  EXPECT_EQ(Label(panel, kSavedPathText), QString::fromStdString("Saved to " + path.string()));
  EXPECT_EQ(ReadBytes(path), box.Flash());

  finish.click();
  EXPECT_TRUE(wizard->Port().Panel().isHidden());
  EXPECT_FALSE(wizard->Port().DumpButton().isHidden());
  EXPECT_TRUE(wizard->NextButton().isEnabled());
}

// Closing the window in the middle of a download stops the download at its next check; the
// worker ends its job without the window (nothing burnt, the reboot sent, which a box still
// taking data swallows, the port closed), and the program can end as soon as it has.
TEST_F(WholeRunTest, ClosingDuringADownloadStopsItAndLetsTheProgramEnd) {
  const std::vector<uint8_t> before = box.Flash();
  ConnectAndChooseImage(UpgradeImage());
  test_support::HeldBox held(target);
  line.SetTarget(&held);
  wizard->NextButton().click();
  // The user-interface thread keeps serving the worker's calls until the package is held.
  ASSERT_TRUE(ui_test::WaitUntil([&held] { return held.Held(); }, kJobWaitMs));

  wizard->close();
  EXPECT_FALSE(wizard->isVisible());
  held.Release();
  EXPECT_TRUE(wizard->WaitForWorkers(kWorkerStopLimit));
  wizard.reset();
  EXPECT_EQ(link->GetCancelFlag(), 0) << "the line is ready for another window's jobs";

  EXPECT_EQ(box.Flash(), before) << "nothing was burnt";
  EXPECT_EQ(dir.ReadFile(kErrorLogName),
            test_support::ErrorBlock(OP_TRANSFERRAW, STEP_USER_OPERATE, RC_USER_CANCELED) +
                test_support::ErrorBlock(OP_REBOOT, STEP_SEND_COMMAND, RC_SEND_COMMAND_ERROR));
  EXPECT_FALSE(line.IsOpen());
  EXPECT_TRUE(dialogs.messages.empty()) << "no message reaches a closed window";
}

}  // namespace
