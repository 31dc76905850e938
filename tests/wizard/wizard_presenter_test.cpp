// The wizard without any toolkit: its presenters drive recording views while real jobs run on a
// virtual line against the simulated box, and the test serves the user-interface thread itself,
// so that every state between two events can be looked at.
#include "wizard/wizard_presenter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/serial_devices.h"
#include "platform/virtual_line.h"
#include "recording_front.h"
#include "served_ui_thread.h"
#include "sim/bootloader.h"
#include "sim/image_builder.h"
#include "support/error_block.h"
#include "support/held_box.h"
#include "support/temp_dir.h"

namespace wizard_test {
namespace {

using testing::ElementsAre;
using namespace std::chrono_literals;

// The demo layout with new contents behind the same bootloader.
std::vector<uint8_t> UpgradeImage() {
  auto layout = sim::DemoLayout();
  // Gives each chunk after the first a seed of 40 plus its index, 41 for chunk 1 for example, and
  // leaves chunk 0 as the demo layout has it.
  for (size_t i = 1; i < layout.size(); ++i) {
    layout[i].payloadSeed = static_cast<uint8_t>(40 + i);
  }
  return sim::BuildImage(layout);
}

// "channels", the demo layout's fourth chunk, is masked.
constexpr const char* kSettings =
    "[TRANSFER_FORMAT2]:2\n[Include_Boot]:1\n[Chunk_Masked]:2FD0300,\n";

// Public, so that the table of states to close in can reach them.
class WizardPresenterTest : public testing::Test {
 public:
  // Members build the chain in declaration order: the demo flash padded with 0xFF, the simulated
  // box on it, a virtual target for the box, a line that reaches the target, a link over the line,
  // the recording views and the served UI thread. The body then writes the settings file, prepares
  // the wizard from it and starts it. Subclasses pass a box configuration to change how the box
  // behaves or which line it understands.
  explicit WizardPresenterTest(const sim::Config& config = {}) : box_(oldFlash_, config) {
    dir_.WriteFile("setting.txt", kSettings);
    line_.SetTarget(&target_);
    auto setup = PrepareWizard(front_, link_, {SettingsPath()});
    // The recording front serves as all five views and as the frame.
    wizard_ = std::make_unique<WizardPresenter>(WizardViews{front_, front_, front_, front_, front_},
                                                front_, std::move(*setup), ui_);
    wizard_->Start();
  }
  // Each test ends with the window closed and its jobs asked to stop, whatever state it was left
  // in, before the members those jobs use are destroyed.
  ~WizardPresenterTest() override { CloseWizard(); }

  std::string SettingsPath() const { return (dir_.Path() / "setting.txt").string(); }
  std::string PathOf(const std::string& name) const { return (dir_.Path() / name).string(); }

  // Serves on the test's own thread, the one that built ui_, with ServeUntil's default limit of 20
  // seconds.
  bool Serve(const std::function<bool()>& done) { return ui_->ServeUntil(done); }
  bool ServeUntilIn(WizardState state) {
    return Serve([this, state] { return wizard_->State() == state; });
  }
  // A job has ended once its final message has been handled: "Next" or "Back" is live again.
  bool ServeUntilJobEnded() {
    return Serve([this] { return front_.next || front_.back; });
  }
  // The window closes as a toolkit closes it: the jobs asked to stop and cut off from it.
  bool CloseWizard() {
    wizard_->Close();
    return wizard_->FinishJobs(kJobStopLimit);
  }

  // An ASSERT in a void helper returns only from the helper, but a failed connect still marks the
  // test failed.
  void Connect() {
    wizard_->OnNext();
    ASSERT_TRUE(ServeUntilIn(WizardState::ChunkPage));
  }
  // The whole image, with its bootloader, chosen with "...".
  void ChooseWholeImage(const std::vector<uint8_t>& image) {
    // The answer is queued before OnBrowse, which asks the front for a file.
    dir_.WriteFile("new.abs", std::string(image.begin(), image.end()));
    front_.openAnswers.push_back(PathOf("new.abs"));
    wizard_->Chunks().OnBrowse();
    wizard_->Chunks().OnIncludeBootClicked(true);
  }
  // The flash a whole-image write should leave: the image padded with 0xFF, or cut, to the old
  // flash's size.
  std::vector<uint8_t> FlashHolding(const std::vector<uint8_t>& image) const {
    std::vector<uint8_t> flash = image;
    flash.resize(oldFlash_.size(), 0xFF);
    return flash;
  }

  test_support::TempWorkDir dir_;
  // Sized by a default Config's flash type, so it matches the box's flash when no config changes
  // that type.
  const std::vector<uint8_t> oldFlash_ = [] {
    std::vector<uint8_t> flash = sim::BuildImage(sim::DemoLayout());
    flash.resize(sim::FlashSizeForType(sim::Config{}.flashType), 0xFF);
    return flash;
  }();
  sim::Bootloader box_;
  sim::VirtualTarget target_{box_};
  platform::VirtualLine line_;
  // Shared, so ExitTest's second presenter can run over the same line after the first window has
  // closed.
  std::shared_ptr<Link> link_ = std::make_shared<Link>(line_, line_);
  RecordingFront front_;
  // Built here on the test's thread, which becomes its owner: only that thread runs calls
  // directly, and the others wait to be served.
  std::shared_ptr<ServedUiThread> ui_ = std::make_shared<ServedUiThread>();
  std::unique_ptr<WizardPresenter> wizard_;
};

// The port page's defaults are COM1, 115200 bit/s and even parity, which the choice reports as
// parity 2 with one stop bit.
TEST_F(WizardPresenterTest, OpensOnThePortPageWithItsDefaults) {
  EXPECT_EQ(front_.page, WizardPage::Port);
  EXPECT_TRUE(front_.next);
  EXPECT_FALSE(front_.back);
  ASSERT_GE(front_.ports.size(), 32u);
  EXPECT_EQ(front_.ports[static_cast<size_t>(front_.chosenPort)].name, "COM1");
  EXPECT_EQ(front_.lists[LineList::Rate][static_cast<size_t>(front_.chosen[LineList::Rate])],
            "115200");
  EXPECT_EQ(front_.lists[LineList::Parity][static_cast<size_t>(front_.chosen[LineList::Parity])],
            "Even");
  EXPECT_EQ(front_.status1, "");
  EXPECT_EQ(front_.status2, "");
  EXPECT_TRUE(front_.wholeImage);
  const platform::PortChoice port = wizard_->Port().Choice();
  EXPECT_EQ(port.line.baudRate, 115200u);
  EXPECT_EQ(port.line.parity, 2u);
  EXPECT_EQ(port.line.stopBits, 1u);
}

TEST_F(WizardPresenterTest, AConnectShowsEachStepThenTheChunkPage) {
  wizard_->OnNext();
  // Nothing has been served yet: the connect waits for the window.
  EXPECT_EQ(front_.status1, "Connect to STB, Please Wait ");
  EXPECT_FALSE(front_.next);
  EXPECT_FALSE(front_.dump);
  // The state moves only when the final message is served, so it is still the port page.
  EXPECT_EQ(wizard_->State(), WizardState::PortPage);

  ASSERT_TRUE(ServeUntilIn(WizardState::ChunkPage));
  // Each status2 value in order: a single dot after "Test serial port " means the box answered on
  // its first try, before the chunk information is read.
  EXPECT_THAT(
      front_.Logged("status2:"),
      ElementsAre("status2:", "status2:", "status2:Test serial port ", "status2:Test serial port .",
                  "status2:Get Flash Chunk Information", "status2:"));
  EXPECT_EQ(front_.page, WizardPage::Chunks);
  EXPECT_TRUE(front_.next);
  EXPECT_TRUE(front_.back);
  EXPECT_TRUE(front_.dump);
  EXPECT_EQ(front_.status1, "");
  // Every chunk but the masked one, each with its index in the box's table.
  std::vector<std::pair<int32_t, std::string>> listed;
  for (const ChunkListItem& item : front_.chunks) {
    listed.emplace_back(item.index, item.name);
    EXPECT_FALSE(item.file);
  }
  // Index 3 is missing because it is the masked "channels", and "config" keeps its table index 4.
  EXPECT_THAT(listed, ElementsAre(std::pair{0, "boot"}, std::pair{1, "maincode"},
                                  std::pair{2, "logo"}, std::pair{4, "config"}));
  // The chunk count includes the masked chunk.
  EXPECT_EQ(wizard_->Job().targetInfo.chunkCount, 5u);
  EXPECT_FALSE(line_.IsOpen()) << "the port is open only while a job runs";
  // The whole connect posted exactly one final message.
  EXPECT_THAT(ui_->Posted(), ElementsAre(FinalMessage::ConnectDone));
}

// An entry left in the user's write journal for this adapter stands for an unfinished write, and
// the connect shows it once in a message box.
TEST_F(WizardPresenterTest, AConnectSaysWhenTheLastWriteOnThePortDidNotFinish) {
  std::optional<WriteJournal> journal = WriteJournal::ForUser();
  ASSERT_TRUE(journal);
  ASSERT_TRUE(journal->Enter(platform::AdapterIdentity(wizard_->Port().Choice().device), "COM1"));
  Connect();
  EXPECT_THAT(front_.Logged("box:"),
              ElementsAre("box:The last write on COM1 did not finish: the box may hold a "
                          "half-written flash. Write the whole image to it again."));

  // A whole image written over it ends the warning.
  ChooseWholeImage(UpgradeImage());
  wizard_->OnNext();
  ASSERT_TRUE(ServeUntilIn(WizardState::DownloadFinished));
  // The finished whole-image download removes the entry, so a later connect shows no new box and
  // the count stays at 1.
  EXPECT_FALSE(journal->Stands(platform::AdapterIdentity(wizard_->Port().Choice().device)));
  wizard_->OnBack();
  Connect();
  EXPECT_EQ(front_.Logged("box:").size(), 1u);
}

// The port is changed after OnNext while the connect still waits to be served, and the warning
// names COM1, the port the job started on, not the list's new COM2.
TEST_F(WizardPresenterTest, TheWarningNamesThePortTheConnectRanOnWhateverTheListShowsBy) {
  std::optional<WriteJournal> journal = WriteJournal::ForUser();
  ASSERT_TRUE(journal);
  ASSERT_TRUE(journal->Enter(platform::AdapterIdentity(wizard_->Port().Choice().device), "COM1"));
  wizard_->OnNext();
  wizard_->Port().OnPortChosen(1);
  ASSERT_EQ(wizard_->Port().Choice().name, "COM2");
  ASSERT_TRUE(ServeUntilIn(WizardState::ChunkPage));
  EXPECT_THAT(front_.Logged("box:"),
              ElementsAre(testing::StartsWith("box:The last write on COM1 ")));
}

// With no device the open fails: the reason goes to openFailure, not to a message box, and
// ConnectFailed is the only final message.
TEST_F(WizardPresenterTest, APortThatDoesNotOpenIsExplainedWithoutABox) {
  line_.SetDevicePresent(false);
  wizard_->OnNext();
  ASSERT_TRUE(ServeUntilJobEnded());
  EXPECT_EQ(wizard_->State(), WizardState::PortPage);
  EXPECT_EQ(front_.status2, "Open Serail Port Failed");
  EXPECT_EQ(front_.status1, "") << "the page no longer says it waits for a connect";
#ifdef _WIN32
  EXPECT_THAT(front_.openFailure, testing::StartsWith("COM1: "));
#else
  // Off Windows the text shows the COM name and the device it maps to, /dev/ttyS0 by default for
  // COM1.
  EXPECT_THAT(front_.openFailure, testing::StartsWith("COM1 \u2192 /dev/ttyS0: "));
#endif
  EXPECT_TRUE(front_.next);
  EXPECT_TRUE(front_.dump);
  EXPECT_TRUE(front_.messages.empty());
  EXPECT_THAT(ui_->Posted(), ElementsAre(FinalMessage::ConnectFailed));

  // The next connect starts without the old explanation.
  line_.SetDevicePresent(true);
  Connect();
  EXPECT_EQ(front_.openFailure, "");
}

class SilentBoxTest : public WizardPresenterTest {
 protected:
  SilentBoxTest() : WizardPresenterTest({.faults = {.silent = true}}) {}
};

// A box that never answers: the test step writes one dot per try, a hundred in all, then a single
// message box names the failed connect.
TEST_F(SilentBoxTest, AHundredTriesThenTheRecordedFailureThenPortIdle) {
  wizard_->OnNext();
  ASSERT_TRUE(ServeUntilJobEnded());
  EXPECT_EQ(front_.status2, "Test serial port " + std::string(100, '.'));
  ASSERT_EQ(front_.messages.size(), 1u);
  EXPECT_THAT(front_.messages[0].text, testing::HasSubstr("Connect STB"));
  // The box is closed before the frame hears the connect failed.
  EXPECT_LT(front_.FirstAt("box:"), front_.FirstAt("next:1"));
  EXPECT_EQ(front_.status1, "");
  EXPECT_EQ(front_.openFailure, "");
  EXPECT_EQ(wizard_->State(), WizardState::PortPage);
}

// A box that understands only a host at 9600 bit/s with odd parity.
class AutoRateTest : public WizardPresenterTest {
 protected:
  AutoRateTest() : WizardPresenterTest(BoxAt9600Odd()) {}
  static sim::Config BoxAt9600Odd() {
    sim::Config config;
    config.line = platform::LineSettings{.baudRate = 9600, .parity = 1};
    return config;
  }
};

// Thirteen rates run from 110 to 115200, then "Auto" is the fourteenth entry, at index 13.
TEST_F(AutoRateTest, AutoEndsTheRateListAndFindsTheBoxBeforeTheConnect) {
  const std::vector<std::string>& rates = front_.lists[LineList::Rate];
  ASSERT_EQ(rates.size(), 14u);
  EXPECT_EQ(rates[0], "110");
  EXPECT_EQ(rates[10], "56000");
  EXPECT_EQ(rates[12], "115200");
  EXPECT_EQ(rates[13], "Auto");
  EXPECT_FALSE(wizard_->Port().Choice().autoRate);

  wizard_->Port().OnRateChosen(13);
  // Index 14 lies past the 14-entry list, so the choice stays at Auto.
  wizard_->Port().OnRateChosen(14);  // past the list: changes nothing
  EXPECT_TRUE(wizard_->Port().Choice().autoRate);
  Connect();
  // While searching, status1 names the settings found, here 9600 bit/s odd, and is cleared once
  // the chunk page shows. The port is then opened at those settings.
  EXPECT_THAT(front_.Logged("status1:"),
              ElementsAre("status1:", "status1:Connect to STB, Please Wait ",
                          "status1:Found the box at 9600 bit/s, parity Odd", "status1:"));
  EXPECT_EQ(line_.OpenedSettings().baudRate, 9600u);
  EXPECT_EQ(line_.OpenedSettings().parity, 1u);
  EXPECT_EQ(wizard_->Job().targetInfo.chunkCount, 5u);
}

// The download searches again while the progress page shows: the port page it is not on keeps
// what the connect wrote.
TEST_F(AutoRateTest, ADownloadFindsTheBoxWithoutWritingOnThePortPage) {
  wizard_->Port().OnRateChosen(13);
  Connect();
  const std::vector<std::string> afterConnect = front_.Logged("status1:");
  const std::vector<uint8_t> image = UpgradeImage();
  ChooseWholeImage(image);
  wizard_->OnNext();
  ASSERT_TRUE(ServeUntilIn(WizardState::DownloadFinished));
  EXPECT_EQ(box_.Flash(), FlashHolding(image));
  // status1 after the download equals what it was after the connect, so the download's search
  // wrote nothing there.
  EXPECT_EQ(front_.Logged("status1:"), afterConnect);
}

// Without Auto the port opens at 115200 as chosen and the box does not answer, so the connect ends
// back on the port page without a "Found" line.
TEST_F(AutoRateTest, WithoutAutoTheChosenSettingsAreKept) {
  wizard_->OnNext();
  ASSERT_TRUE(ServeUntilJobEnded());
  EXPECT_EQ(wizard_->State(), WizardState::PortPage);
  EXPECT_EQ(line_.OpenedSettings().baudRate, 115200u);
  EXPECT_TRUE(front_.Logged("status1:Found").empty());
}

class BadInformationTest : public WizardPresenterTest {
 protected:
  BadInformationTest() : WizardPresenterTest({.faults = {.badInfoCrc = true}}) {}
};

// A bad CRC on the chunk information fails the connect at its last step. Next is live again before
// the message box is logged, and the state is still the port page.
TEST_F(BadInformationTest, TheFrameIsIdleBeforeTheBoxShows) {
  wizard_->OnNext();
  ASSERT_TRUE(Serve([this] { return !front_.messages.empty(); }));
  EXPECT_LT(front_.FirstAt("next:1"), front_.FirstAt("box:"));
  EXPECT_EQ(front_.status2, "Get Flash Chunk Information");
  EXPECT_EQ(wizard_->State(), WizardState::PortPage);
}

// The verify choice is written to setting.txt at once. The backup path is queued before OnNext
// because the save dialog is logged straight after OnNext, before any serving.
TEST_F(WizardPresenterTest, ADownloadWithVerifyKeepsABackupAndEndsOnThePortPage) {
  Connect();
  const std::vector<uint8_t> image = UpgradeImage();
  ChooseWholeImage(image);
  wizard_->Chunks().OnVerifyClicked(true);
  EXPECT_THAT(dir_.ReadFile("setting.txt"), testing::HasSubstr("[Verify]:1"))
      << "the choice is remembered";
  front_.saveAnswers.push_back(PathOf("backup.abs"));
  wizard_->OnNext();
  EXPECT_EQ(front_.page, WizardPage::Progress);
  EXPECT_FALSE(front_.next);
  EXPECT_FALSE(front_.back);
  EXPECT_TRUE(front_.verifyBarShown);
  EXPECT_THAT(front_.Logged("save:"),
              ElementsAre("save:binary File(*.abs) |*.abs|binary File(*.bin) |*.bin||abs"));

  ASSERT_TRUE(ServeUntilIn(WizardState::DownloadFinished));
  // All three bars, the verify bar among them, reach 100.
  EXPECT_EQ(front_.bars, (std::array<int32_t, 3>{100, 100, 100}));
  EXPECT_EQ(front_.line1, "Success to Download.");
  EXPECT_EQ(front_.line2, "press \"Back\" to upgrade other.");
  EXPECT_TRUE(front_.back);
  EXPECT_FALSE(front_.next);
  EXPECT_EQ(box_.Flash(), FlashHolding(image));
  // The backup holds the flash as it was before the write.
  EXPECT_EQ(dir_.ReadFile("backup.abs"), std::string(oldFlash_.begin(), oldFlash_.end()));
  EXPECT_TRUE(box_.Rebooted());
  EXPECT_FALSE(line_.IsOpen());

  const size_t portLists = front_.Logged("ports:").size();
  wizard_->OnBack();
  EXPECT_EQ(front_.page, WizardPage::Port);
  EXPECT_TRUE(front_.next);
  EXPECT_FALSE(front_.back);
  EXPECT_EQ(front_.status2, "");
  // Back after a success goes to the port page and lists the ports anew, which adds one "ports:"
  // line.
  EXPECT_EQ(front_.Logged("ports:").size(), portLists + 1) << "the ports are listed anew";
}

// The device vanishes before the download. Back returns to the chunk page with the chosen file
// still set, and the next Next downloads without a new connect.
TEST_F(WizardPresenterTest, AFailedDownloadReturnsToTheChunkPageWithItsChoices) {
  Connect();
  ChooseWholeImage(UpgradeImage());
  line_.SetDevicePresent(false);
  wizard_->OnNext();
  ASSERT_TRUE(ServeUntilJobEnded());
  EXPECT_EQ(front_.line1, "Open Serail Port Failed");
  EXPECT_EQ(front_.line2, "");
  EXPECT_EQ(wizard_->State(), WizardState::ProgressPage);
  EXPECT_TRUE(front_.back);
  EXPECT_FALSE(front_.next);

  wizard_->OnBack();
  EXPECT_EQ(front_.page, WizardPage::Chunks);
  EXPECT_EQ(front_.imagePath, PathOf("new.abs"));
  line_.SetDevicePresent(true);
  wizard_->OnNext();  // downloads again without a new connect
  ASSERT_TRUE(ServeUntilIn(WizardState::DownloadFinished));
  EXPECT_EQ(box_.Flash(), FlashHolding(UpgradeImage()));
}

TEST_F(WizardPresenterTest, NextOnAnIncompleteChoiceSaysWhatIsMissing) {
  Connect();
  // With the whole image ticked but no file, Next asks for a bin file. After unticking it, Next
  // asks for chunk files. Neither leaves the chunk page.
  wizard_->OnNext();
  wizard_->Chunks().OnUpdateAllClicked(false);
  EXPECT_FALSE(front_.wholeImage);
  wizard_->OnNext();
  EXPECT_THAT(front_.Logged("box:"), ElementsAre("box:Please Select bin file to Upgrade.",
                                                 "box:Please Select chunk file to Upgrade."));
  EXPECT_EQ(wizard_->State(), WizardState::ChunkPage);
  EXPECT_TRUE(front_.next);
}

// OnOpenFile takes a list row, but the selection is stored under the box's chunk index: row 3
// becomes index 4.
TEST_F(WizardPresenterTest, ChunkFilesAreChosenForTheItemsChunkAndTakenBack) {
  Connect();
  wizard_->Chunks().OnUpdateAllClicked(false);
  // A single-chunk file for "config", the fourth item but the box's fifth chunk.
  dir_.WriteFile("config.bin", std::string(0x100, 'c'));
  front_.openAnswers.push_back(PathOf("config.bin"));
  wizard_->Chunks().OnOpenFile(3);
  EXPECT_THAT(front_.Logged("open:"),
              ElementsAre("open:Open a file for chunk config|All File(*.*) |*.*|"));
  EXPECT_EQ(front_.chunks[3], (ChunkListItem{4, "config", PathOf("config.bin")}));
  ASSERT_TRUE(wizard_->Chunks().Selections()[4].path);

  // A file too large for "logo" is refused and changes nothing.
  dir_.WriteFile("big.bin", std::string(0x20000, 'x'));
  front_.openAnswers.push_back(PathOf("big.bin"));
  wizard_->Chunks().OnOpenFile(2);
  EXPECT_THAT(front_.Logged("box:"), ElementsAre("box:File is too large for this chunk."));
  EXPECT_FALSE(front_.chunks[2].file);

  // No item selected, or one past the list: nothing is asked.
  wizard_->Chunks().OnOpenFile(-1);
  wizard_->Chunks().OnOpenFile(4);
  // Rows -1 and 4 open no dialog, so the count stays at the two dialogs opened for config and
  // logo.
  EXPECT_EQ(front_.Logged("open:").size(), 2u);

  // Cancelling clears both the row's file and the stored selection.
  wizard_->Chunks().OnCancelSelect(3);
  EXPECT_EQ(front_.chunks[3], (ChunkListItem{4, "config", std::nullopt}));
  EXPECT_FALSE(wizard_->Chunks().Selections()[4].path);
}

TEST_F(WizardPresenterTest, ASingleChunkDownloadWritesOnlyThatChunk) {
  Connect();
  wizard_->Chunks().OnUpdateAllClicked(false);
  const std::vector<uint8_t> image = UpgradeImage();
  dir_.WriteFile("new.abs", std::string(image.begin(), image.end()));
  front_.openAnswers.push_back(PathOf("new.abs"));
  wizard_->Chunks().OnOpenFile(2);  // "logo", found in the image by its header
  wizard_->OnNext();
  ASSERT_TRUE(ServeUntilIn(WizardState::DownloadFinished));
  // Logo lies at 0x10000 + 0x80000 = 0x90000 and spans 0x20000 bytes. Only that span of the old
  // flash takes the new image's bytes.
  const uint32_t logo = 0x10000 + 0x80000;
  std::vector<uint8_t> expected = oldFlash_;
  std::copy_n(image.begin() + logo, 0x20000, expected.begin() + logo);
  EXPECT_EQ(box_.Flash(), expected);
}

// The box holds the first data package until the test lets it go: the window closes while a
// download runs.
class ClosingTest : public WizardPresenterTest {
 protected:
  // Re-points the line at held_, which wraps target_, after the base constructor pointed it at
  // target_ directly. held_ is built before this body runs.
  ClosingTest() { line_.SetTarget(&held_); }
  test_support::HeldBox held_{target_};
};

TEST_F(ClosingTest, ClosingMidDownloadStopsTheJobAndTouchesNoView) {
  Connect();
  ChooseWholeImage(UpgradeImage());
  wizard_->OnNext();
  // Serves until the box holds the first data package, so Close arrives mid-transfer.
  ASSERT_TRUE(Serve([this] { return held_.Held(); }));
  wizard_->Close();
  const std::vector<std::string> logBefore = front_.log;
  held_.Release();
  EXPECT_TRUE(wizard_->FinishJobs(kJobStopLimit));
  // The log is unchanged after the job was let go and finished, so no view was touched once the
  // window closed.
  EXPECT_EQ(front_.log, logBefore);
  EXPECT_FALSE(line_.IsOpen());
  // The transfer stopped at its next check, then the reboot that ends every download, which a
  // box still taking data swallows.
  EXPECT_EQ(dir_.ReadFile(kErrorLogName),
            test_support::AsTextFile(
                test_support::ErrorBlock(OP_TRANSFERRAW, STEP_USER_OPERATE, RC_USER_CANCELED) +
                test_support::ErrorBlock(OP_REBOOT, STEP_SEND_COMMAND, RC_SEND_COMMAND_ERROR)));
  EXPECT_TRUE(front_.messages.empty()) << "no message reaches a closed window";
  EXPECT_EQ(box_.Flash(), oldFlash_) << "nothing was burnt";
}

// Every state the frame can be closed in, reached as a user reaches it.
struct ClosingCase {
  const char* name;
  std::function<void(WizardPresenterTest&)> reach;
};

// Each ClosingCase drives the fixture into one state, and the test then closes there.
class ExitTest : public WizardPresenterTest, public testing::WithParamInterface<ClosingCase> {};

TEST_P(ExitTest, ClosesInEveryStateAndEveryJobEnds) {
  GetParam().reach(*this);
  EXPECT_TRUE(CloseWizard());
  EXPECT_FALSE(line_.IsOpen());
  // The line serves another window's jobs.
  RecordingFront other;
  auto ui = std::make_shared<ServedUiThread>();
  WizardPresenter second({other, other, other, other, other}, other,
                         *PrepareWizard(other, link_, {SettingsPath()}), ui);
  second.Start();
  second.OnNext();
  EXPECT_TRUE(ui->ServeUntil([&] { return second.State() == WizardState::ChunkPage; }));
  // After Detach, Run and Post return false and queue nothing, so any of the second window's jobs
  // still running find no window.
  ui->Detach();
}

void StartDownload(WizardPresenterTest& test) {
  test.Connect();
  test.ChooseWholeImage(UpgradeImage());
  test.wizard_->OnNext();
}

// The last lambda names each instance after its case, for example
// States/ExitTest.ClosesInEveryStateAndEveryJobEnds/Downloading.
INSTANTIATE_TEST_SUITE_P(
    States, ExitTest,
    testing::Values(ClosingCase{"PortIdle", [](WizardPresenterTest&) {}},
                    ClosingCase{"Connecting",
                                [](WizardPresenterTest& test) { test.wizard_->OnNext(); }},
                    ClosingCase{"ChunkChoice", [](WizardPresenterTest& test) { test.Connect(); }},
                    ClosingCase{"Downloading", StartDownload},
                    ClosingCase{"DownloadDone",
                                [](WizardPresenterTest& test) {
                                  StartDownload(test);
                                  ASSERT_TRUE(test.ServeUntilIn(WizardState::DownloadFinished));
                                }},
                    ClosingCase{"Uploading",
                                [](WizardPresenterTest& test) {
                                  // The dump's save path is queued first, then OnDump starts the
                                  // upload without serving it.
                                  test.front_.saveAnswers.push_back(test.PathOf("dump.abs"));
                                  test.wizard_->OnDump();
                                }}),
    [](const testing::TestParamInfo<ClosingCase>& row) { return row.param.name; });

// Ports are numbered from 3, so index 3 is COM4, adapter b. When a new adapter 0 is listed first,
// b becomes COM5 at index 4, and the choice follows it there.
TEST_F(WizardPresenterTest, ThePortChoiceFollowsItsAdapterWhenTheNumbersMove) {
  const auto ports = [](std::vector<std::string> devices) {
    std::vector<platform::NumberedPort> numbered;
    int32_t number = 3;
    for (const std::string& device : devices) {
      // The path goes in as the stable name, and the serial device is left empty.
      numbered.push_back({number++, device, {}});
    }
    return numbered;
  };
  std::vector<std::string> present{"/dev/serial/by-id/a", "/dev/serial/by-id/b"};
  wizard_->Port().ListPortsWith([&] { return ports(present); });
  wizard_->Port().OnPortChosen(3);  // COM4, the second adapter
  EXPECT_EQ(wizard_->Port().Choice().device, "/dev/serial/by-id/b");
  present = {"/dev/serial/by-id/0", "/dev/serial/by-id/a", "/dev/serial/by-id/b"};
  wizard_->Port().RefreshPorts();
  EXPECT_EQ(wizard_->Port().Choice().name, "COM5");
  EXPECT_EQ(wizard_->Port().Choice().device, "/dev/serial/by-id/b");
  EXPECT_EQ(front_.chosenPort, 4);
}

// Lists, in kUploadSteps order, the steps whose shown flag is set, leaving out any step never
// shown or shown and then hidden.
std::vector<UploadStep> ShownSteps(const RecordingFront& front) {
  std::vector<UploadStep> shown;
  for (const UploadStep step : kUploadSteps) {
    if (front.steps.contains(step) && front.steps.at(step)) {
      shown.push_back(step);
    }
  }
  return shown;
}

// The upload panel replaces the lists with Finish hidden until the end. Eight steps, 0 to 7, show
// in order, and each of the four Finished marks reads "Finished".
TEST_F(WizardPresenterTest, AnUploadShowsEachStepLongEnoughToBeRead) {
  dir_.WriteFile("dump.abs", "an older dump");
  front_.saveAnswers.push_back(PathOf("dump.abs"));
  wizard_->OnDump();
  EXPECT_TRUE(front_.panelShown);
  EXPECT_FALSE(front_.listsShown);
  EXPECT_FALSE(front_.next);
  EXPECT_FALSE(front_.finishShown);
  ASSERT_TRUE(Serve([this] { return front_.finishShown; }));

  EXPECT_THAT(front_.Logged("step:"), ElementsAre("step:0", "step:1", "step:2", "step:3", "step:4",
                                                  "step:5", "step:6", "step:7"));
  for (const UploadStep mark : {UploadStep::OpenPortFinished, UploadStep::TestPortFinished,
                                UploadStep::UploadFinished, UploadStep::SaveDataFinished}) {
    EXPECT_EQ(front_.marks[mark], "Finished");
  }
  EXPECT_EQ(front_.uploadPercent, 100);
  EXPECT_EQ(front_.savedFile, "Saved to " + PathOf("dump.abs"));
  EXPECT_EQ(dir_.ReadFile("dump.abs"), std::string(oldFlash_.begin(), oldFlash_.end()));
  // The protocol's four pauses of 100 ms, and the panel's own: 300 ms before the first step,
  // 500 ms after the port opened, 1200 ms between "Save data ..." and its "Finished".
  EXPECT_EQ(line_.SleptMs(), 400u + 300 + 500 + 1200);

  // Finish hides the panel and makes Next and the dump button live again.
  wizard_->Upload().OnFinish();
  EXPECT_FALSE(front_.panelShown);
  EXPECT_TRUE(front_.listsShown);
  EXPECT_TRUE(front_.next);
  EXPECT_TRUE(front_.dump);
  EXPECT_EQ(front_.status2, "");
}

// With no save answer queued the dialog counts as cancelled, so the only new log line is the save
// dialog itself.
TEST_F(WizardPresenterTest, CancellingTheSaveDialogChangesNothing) {
  const std::vector<std::string> before = front_.log;
  wizard_->OnDump();
  EXPECT_THAT(front_.log, testing::ElementsAreArray([&] {
                std::vector<std::string> expected = before;
                expected.push_back("save:binary File(*.abs) |*.abs|binary File(*.bin) |*.bin||abs");
                return expected;
              }()));
  EXPECT_FALSE(front_.panelShown);
}

// The silent box fails the test step: steps up to TestPortFinished show, that mark reads "Failed",
// and Finish stays hidden, so only Cancel ends the panel.
TEST_F(SilentBoxTest, AFailedUploadMarksItsStepAndWaitsForCancel) {
  front_.saveAnswers.push_back(PathOf("dump.abs"));
  wizard_->OnDump();
  ASSERT_TRUE(Serve([this] { return !front_.messages.empty(); }));
  EXPECT_EQ(ShownSteps(front_), (std::vector{UploadStep::OpenPort, UploadStep::OpenPortFinished,
                                             UploadStep::TestPort, UploadStep::TestPortFinished}));
  EXPECT_EQ(front_.marks[UploadStep::TestPortFinished], "Failed");
  EXPECT_FALSE(front_.finishShown) << "Cancel stays";

  wizard_->Upload().OnCancel();
  EXPECT_FALSE(front_.panelShown);
  EXPECT_TRUE(front_.next);
  EXPECT_TRUE(front_.listsShown);
  EXPECT_TRUE(CloseWizard());
  EXPECT_FALSE(std::filesystem::exists(PathOf("dump.abs"))) << "no empty file left behind";
}

// "Cancel" during the dump closes the panel at once; the upload stops at its next check
// without a word, and a new upload started at once sees nothing of the old one.
TEST_F(WizardPresenterTest, AnUploadCancelledMidDumpLeavesTheNextOneAlone) {
  dir_.WriteFile("first.abs", "an older dump");
  front_.saveAnswers.push_back(PathOf("first.abs"));
  wizard_->OnDump();
  // Serves until some of the dump has arrived, then cancels while it runs.
  ASSERT_TRUE(Serve([this] { return front_.uploadPercent > 0; }));
  wizard_->Upload().OnCancel();
  EXPECT_FALSE(front_.panelShown);
  EXPECT_TRUE(front_.next);

  const size_t logged = front_.log.size();
  front_.saveAnswers.push_back(PathOf("second.abs"));
  wizard_->OnDump();
  ASSERT_TRUE(Serve([this] { return front_.finishShown; }));
  // Looks only at log lines after the first upload's cancel, where a single "step:0" means the
  // first upload wrote none of its steps into the second's.
  const std::vector<std::string> after(front_.log.begin() + static_cast<long>(logged),
                                       front_.log.end());
  EXPECT_EQ(std::count(after.begin(), after.end(), "step:0"), 1) << "only the second's steps";
  EXPECT_TRUE(front_.messages.empty());
  // first.abs keeps its old text, so the cancelled upload did not overwrite it.
  EXPECT_EQ(dir_.ReadFile("first.abs"), "an older dump");
  EXPECT_EQ(dir_.ReadFile("second.abs"), std::string(oldFlash_.begin(), oldFlash_.end()));
}

}  // namespace
}  // namespace wizard_test
