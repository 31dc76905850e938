// The wizard offscreen against stbsim on a pseudo-terminal, through the production serial
// driver: COM1 is mapped to the box's line in setting.txt and the port page chooses the rate,
// which the box paces its answers to. Each row connects and then writes the whole image,
// writes single chunks or uploads the flash, and checks what the user sees and the box's flash.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "resources/resource_ids.h"
#include "support/programs.h"
#include "support/small_flash.h"
#include "support/temp_dir.h"
#include "ui/upgrade_wizard.h"
#include "ui_test_support.h"

namespace {

using test_support::LineCase;
using test_support::SimulatedBox;
using test_support::SmallFlash;

// A watchdog for a job that hangs, far beyond what any row needs.
constexpr int kJobWaitMs = 120000;

// The four things a row can do: write the whole image with or without the bootloader, write single
// chunks, or upload the flash into a file.
enum class Job { kWholeImage, kWholeImageWithBoot, kChunks, kUpload };

// One parameter of the suite: the simulated line (protocol version and rate) and the job done over
// it.
struct Row {
  LineCase line;
  Job job;
};

// Gives each job the lowercase name used in printed parameters and test names. The empty string
// after the switch is reached only for a value outside the four.
const char* JobName(Job job) {
  switch (job) {
    case Job::kWholeImage:
      return "whole_image";
    case Job::kWholeImageWithBoot:
      return "whole_image_with_boot";
    case Job::kChunks:
      return "chunks";
    case Job::kUpload:
      return "upload";
  }
  return "";
}

// googletest calls this to print a Row when a test fails, instead of dumping its bytes.
void PrintTo(const Row& row, std::ostream* out) {
  *out << row.line << ", " << JobName(row.job);
}

class PtyRunTest : public testing::TestWithParam<Row> {
 protected:
  // Order matters here. The flash files must exist before the box loads flash.bin, and the box
  // must exist before its Link() goes into setting.txt as COM1's line. The wizard is created only
  // after that, and the rate is chosen last, on its port page.
  PtyRunTest() {
    flash.WriteFiles(dir.Path());
    box = std::make_unique<SimulatedBox>(dir.Path() / "flash.bin",
                                         test_support::BoxOptions(GetParam().line));
    dir.WriteFile("setting.txt",
                  test_support::SettingsFor(GetParam().line) + "[COM1]: " + box->Link() + "\n");
    wizard = UpgradeWizard::Create(dialogs);
    wizard->show();
    ChooseRate(GetParam().line.baudRate);
  }

  std::string Path(const std::string& name) const { return (dir.Path() / name).string(); }

  // Picks the list item at the rate's position in BaudRates, so the list is taken to hold rates in
  // that order. A rate absent from BaudRates fails the test instead of choosing a wrong item.
  void ChooseRate(uint32_t rate) const {
    const auto at = std::find(BaudRates.begin(), BaudRates.end(), rate);
    ASSERT_NE(at, BaudRates.end());
    ui_test::ChooseItem(wizard->Port().Controls().Get<QComboBox>(kBaudList),
                        static_cast<int>(at - BaudRates.begin()));
  }

  // "Next" on the port page, up to the chunk page with the box's chunks listed.
  void Connect() const {
    wizard->NextButton().click();
    // Waits until the chunk page shows. On a timeout, the count of message boxes hints at why.
    ASSERT_TRUE(ui_test::WaitUntil([this] { return wizard->Chunks().isVisible(); }, kJobWaitMs))
        << dialogs.messages.size() << " messages";
    EXPECT_EQ(wizard->Presenter().Job().targetInfo.protocolVersion, GetParam().line.version);
    QTreeWidget& list = wizard->Chunks().List();
    QStringList names;
    for (int item = 0; item < list.topLevelItemCount(); ++item) {
      names << list.topLevelItem(item)->text(0);
    }
    EXPECT_EQ(names, QStringList({"boot", "kernel", "rootfs", "data"})) << "config is masked";
  }

  void ChooseImage(bool includeBootloader) {
    // The answer is queued before Browse is clicked, because the scripted dialog hands out queued
    // answers.
    dialogs.openAnswers.push_back(Path("new.abs"));
    wizard->Chunks().Controls().Get<QPushButton>(kBrowseButton).click();
    if (includeBootloader) {
      wizard->Chunks().Controls().Get<QCheckBox>(kIncludeBootBox).click();
    }
  }

  // A double click on the chunk's item asks for its file.
  void ChooseChunkFile(const QString& chunk, const std::string& file) {
    QTreeWidget& list = wizard->Chunks().List();
    // For an unknown name findItems is empty, so value(0) yields a null item and
    // indexOfTopLevelItem returns -1, which the assert below reports.
    const int position = list.indexOfTopLevelItem(list.findItems(chunk, Qt::MatchExactly).value(0));
    ASSERT_GE(position, 0) << chunk.toStdString();
    dialogs.openAnswers.push_back(Path(file));
    ui_test::Click(list, ui_test::ItemCenter(list, position), true);
    // An answer left in the queue means the double click opened no file dialog for that chunk.
    EXPECT_TRUE(dialogs.openAnswers.empty()) << "no file asked for " << chunk.toStdString();
  }

  void ChooseChunkFiles() {
    // kUpdateAllBox is toggled before files are picked chunk by chunk: kernel gets new.abs and
    // rootfs gets rootfs.bin.
    wizard->Chunks().Controls().Get<QCheckBox>(kUpdateAllBox).click();
    ASSERT_NO_FATAL_FAILURE(ChooseChunkFile("kernel", "new.abs"));
    ASSERT_NO_FATAL_FAILURE(ChooseChunkFile("rootfs", "rootfs.bin"));
  }

  // "Next" on the chunk page, up to the end of the download.
  void Download() const {
    wizard->NextButton().click();
    // Back becoming enabled marks the end of the download. Both bars and their labels must then
    // read 100.
    ASSERT_TRUE(
        ui_test::WaitUntil([this] { return wizard->BackButton().isEnabled(); }, kJobWaitMs));
    const DialogControls& progress = wizard->Progress().Controls();
    EXPECT_EQ(progress.Get<QLabel>(kMessageLine1).text(), "Success to Download.");
    EXPECT_EQ(progress.Get<QLabel>(kMessageLine2).text(), "press \"Back\" to upgrade other.");
    for (const auto& [bar, percent] :
         {std::pair{kDownloadBar, kDownloadPercent}, std::pair{kBurnBar, kBurnPercent}}) {
      EXPECT_EQ(progress.Get<QProgressBar>(bar).value(), 100) << bar;
      EXPECT_EQ(progress.Get<QLabel>(percent).text(), "100%") << percent;
    }
  }

  void Upload() {
    dialogs.saveAnswers.push_back(Path("dump.abs"));
    wizard->Port().DumpButton().click();
    const DialogControls& panel = wizard->Port().Panel().Controls();
    auto& finish = panel.Get<QPushButton>(kFinishButton);
    // The finish button being shown marks the end of the upload. Every step marker, from opening
    // the port to saving, must be shown by then.
    ASSERT_TRUE(ui_test::WaitUntil([&finish] { return !finish.isHidden(); }, kJobWaitMs))
        << dialogs.messages.size() << " messages";
    EXPECT_EQ(panel.Get<QProgressBar>(kUploadBar).value(), 100);
    EXPECT_EQ(panel.Get<QLabel>(kUploadPercent).text(), "100%");
    for (const int32_t step : {kOpenPortDone, kTestPortDone, kUploadDone, kSaveDone}) {
      EXPECT_FALSE(panel.Find(step)->isHidden()) << step;
    }
  }

  test_support::TempWorkDir dir;
  const SmallFlash flash;
  std::unique_ptr<SimulatedBox> box;
  ui_test::ScriptedDialogs dialogs;
  std::unique_ptr<UpgradeWizard> wizard;
};

TEST_P(PtyRunTest, DoesTheJobAndLeavesTheFlashAsExpected) {
  // Starts as the box's old flash. An upload must leave the flash unchanged and must also save it
  // into dump.abs.
  std::vector<uint8_t> expected = flash.Old();
  switch (GetParam().job) {
    case Job::kWholeImage:
    case Job::kWholeImageWithBoot: {
      const bool withBoot = GetParam().job == Job::kWholeImageWithBoot;
      ASSERT_NO_FATAL_FAILURE(Connect());
      ChooseImage(withBoot);
      ASSERT_NO_FATAL_FAILURE(Download());
      expected = flash.AfterWholeImage(withBoot);
      break;
    }
    case Job::kChunks:
      ASSERT_NO_FATAL_FAILURE(Connect());
      ASSERT_NO_FATAL_FAILURE(ChooseChunkFiles());
      ASSERT_NO_FATAL_FAILURE(Download());
      expected = flash.AfterChunks();
      break;
    case Job::kUpload:
      ASSERT_NO_FATAL_FAILURE(Upload());
      EXPECT_EQ(test_support::ReadBytes(dir.Path() / "dump.abs"), flash.Old());
      break;
  }
  // Any message box during the job fails the row, naming its text.
  EXPECT_TRUE(dialogs.messages.empty()) << dialogs.messages.front().text;
  // The box must have been driven at the row's rate, the one chosen on the port page in the
  // constructor.
  EXPECT_EQ(box->HostBaudRate(), GetParam().line.baudRate);
  // The box is stopped before its flash is read back.
  box->Stop();
  EXPECT_EQ(box->SavedFlash(), expected);
}

std::vector<Row> AllRows() {
  std::vector<Row> rows;
  // Three versions times four jobs give twelve rows at 115200; the three slow rows below make
  // fifteen in all.
  for (const uint32_t version : {16U, 32U, 33U}) {
    for (const Job job : {Job::kWholeImage, Job::kWholeImageWithBoot, Job::kChunks, Job::kUpload}) {
      rows.push_back({{version, 115200}, job});
    }
  }
  // A slow line once for each kind of transfer and each version.
  rows.push_back({{16, 9600}, Job::kChunks});
  rows.push_back({{32, 9600}, Job::kUpload});
  rows.push_back({{33, 9600}, Job::kWholeImage});
  return rows;
}

// Names each instance from its line and its job, so a failing row can be found and run by name.
std::string RowName(const testing::TestParamInfo<Row>& row) {
  return test_support::LineName(row.param.line) + "_" + JobName(row.param.job);
}

INSTANTIATE_TEST_SUITE_P(Lines, PtyRunTest, testing::ValuesIn(AllRows()), RowName);

}  // namespace
