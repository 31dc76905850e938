// stbflash.exe's frame under Wine, driven as a user drives it: clicks and list notifications
// sent to its windows, and what they show read back from them, while its workers talk to the
// simulated box on a virtual line.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/virtual_line.h"
#include "resources/dialog_templates.h"
#include "resources/resource_ids.h"
#include "sim/bootloader.h"
#include "sim/image_builder.h"
#include "support/error_block.h"
#include "support/held_box.h"
#include "support/temp_dir.h"
#include "ui_win32/wide_text.h"
#include "ui_win32/wizard_frame.h"
#include "window_driver.h"
#include "workflow/job_thread.h"

namespace win32_test {
namespace {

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

sim::Config SilentBox() {
  sim::Config config;
  config.faults.silent = true;
  return config;
}

// The frame on its own thread, its jobs on a virtual line to the simulated box, its dialogs
// answered by the test.
class WizardWindowTest : public testing::Test {
 protected:
  explicit WizardWindowTest(const sim::Config& config = {}) : box_(oldFlash_, config) {
    const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX),
                                        ICC_LISTVIEW_CLASSES | ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&controls);
    dir_.WriteFile("setting.txt", "[TRANSFER_FORMAT2]:2\n[Include_Boot]:1\n[Chunk_Masked]:\n");
    line_.SetTarget(&target_);
    frame_ = OpenFrame();
  }
  ~WizardWindowTest() override { frame_.reset(); }

  // A frame of its own on the test's line, with the test's setting.txt and dialogs.
  std::unique_ptr<RunningFrame> OpenFrame() {
    return std::make_unique<RunningFrame>(
        WizardFrame::Create(dialogs_, link_, {(dir_.Path() / "setting.txt").string()}));
  }

  HWND Button(int32_t id) const { return GetDlgItem(frame_->Frame(), id); }
  HWND Control(int32_t page, int32_t id) const { return frame_->Control(page, id); }
  std::string Text(int32_t page, int32_t id) const { return TextOf(Control(page, id)); }
  bool PageShown(int32_t page) const { return Visible(frame_->Page(page)); }

  // "Next" on the port page, until the chunk page shows.
  void Connect() {
    Click(Button(kNextButton));
    ASSERT_TRUE(frame_->WaitFor([this] { return PageShown(kChunkPageId); }))
        << dialogs_.Messages().size() << " messages";
  }
  // The whole image with its bootloader, then "Next", until the download has ended.
  void Download(const std::vector<uint8_t>& image) {
    WriteBytes(dir_.Path() / "new.abs", image);
    dialogs_.AnswerOpen((dir_.Path() / "new.abs").string());
    Click(Control(kChunkPageId, kBrowseButton));
    Click(Control(kChunkPageId, kIncludeBootBox));
    Click(Button(kNextButton));
    ASSERT_TRUE(frame_->WaitFor([this] { return Enabled(Button(kBackButton)); }));
  }

  test_support::TempWorkDir dir_;
  const std::vector<uint8_t> oldFlash_ = sim::BuildImage(sim::DemoLayout());
  sim::Bootloader box_;
  sim::VirtualTarget target_{box_};
  platform::VirtualLine line_;
  std::shared_ptr<Link> link_ = std::make_shared<Link>(line_, line_);
  ScriptedDialogs dialogs_;
  std::unique_ptr<RunningFrame> frame_;
};

TEST_F(WizardWindowTest, OpensOnThePortPageWithItsListsTitleAndMenuItems) {
  EXPECT_EQ(TextOf(frame_->Frame()), kWizardTitle);
  EXPECT_TRUE(PageShown(kPortPageId));
  EXPECT_FALSE(PageShown(kChunkPageId));
  EXPECT_FALSE(PageShown(kProgressPageId));
  EXPECT_FALSE(Visible(frame_->Page(kUploadPanelId)));
  EXPECT_FALSE(Enabled(Button(kBackButton)));
  EXPECT_TRUE(Enabled(Button(kNextButton)));
  struct List {
    int32_t id;
    int32_t count;
    int32_t selected;
    const char* text;
  };
  for (const List& list : {List{kPortList, 32, 0, "COM1"}, List{kBaudList, 14, 12, "115200"},
                           List{kParityList, 5, 1, "Even"}}) {
    const HWND box = Control(kPortPageId, list.id);
    EXPECT_EQ(SendMessageW(box, CB_GETCOUNT, 0, 0), list.count) << list.text;
    EXPECT_EQ(ListSelection(box), list.selected) << list.text;
    EXPECT_EQ(TextOf(box), list.text);
  }
  wchar_t lastRate[16] = {};
  SendMessageW(Control(kPortPageId, kBaudList), CB_GETLBTEXT, 13,
               reinterpret_cast<LPARAM>(lastRate));
  EXPECT_EQ(std::wstring(lastRate), L"Auto");
  EXPECT_EQ(Text(kPortPageId, kStatusLine1), "");
  EXPECT_EQ(Text(kPortPageId, kStatusLine2), "");

  const HMENU menu = GetSystemMenu(frame_->Frame(), FALSE);
  const int last = GetMenuItemCount(menu) - 1;
  ASSERT_GE(last, 2);
  EXPECT_EQ(GetMenuItemID(menu, last), 16u);
  wchar_t about[64] = {};
  GetMenuStringW(menu, static_cast<UINT>(last), about, 64, MF_BYPOSITION);
  EXPECT_EQ(std::wstring(about), L"About stbflash(&A)...");
  // The production bench beside it, both apart from the system's items.
  wchar_t production[64] = {};
  GetMenuStringW(menu, static_cast<UINT>(last - 1), production, 64, MF_BYPOSITION);
  EXPECT_EQ(std::wstring(production), L"Production bench(&P)...");
  EXPECT_EQ(GetMenuState(menu, static_cast<UINT>(last - 2), MF_BYPOSITION) & MF_SEPARATOR,
            static_cast<UINT>(MF_SEPARATOR));
  EXPECT_NE(SendMessageW(frame_->Frame(), WM_GETICON, ICON_BIG, 0), 0);
}

TEST_F(WizardWindowTest, WritesTheWholeImageAndGoesBackToThePortPage) {
  Connect();
  EXPECT_EQ(Text(kPortPageId, kStatusLine1), "") << "cleared when the connect succeeded";
  const HWND list = Control(kChunkPageId, kChunkList);
  const auto layout = sim::DemoLayout();
  ASSERT_EQ(ListCount(list), static_cast<int32_t>(layout.size()));
  for (int32_t item = 0; item < ListCount(list); ++item) {
    EXPECT_EQ(ListText(list, item), layout[static_cast<size_t>(item)].name);
    EXPECT_EQ(ItemData(list, item), item);
    EXPECT_EQ(ItemImage(list, item), 0);
  }
  EXPECT_FALSE(Enabled(list));
  EXPECT_TRUE(Enabled(Button(kBackButton)));

  const std::vector<uint8_t> image = UpgradeImage();
  Download(image);
  EXPECT_TRUE(PageShown(kProgressPageId));
  EXPECT_EQ(BarPosition(Control(kProgressPageId, kDownloadBar)), 100);
  EXPECT_EQ(BarPosition(Control(kProgressPageId, kBurnBar)), 100);
  EXPECT_EQ(Text(kProgressPageId, kDownloadPercent), "100%");
  EXPECT_EQ(Text(kProgressPageId, kBurnPercent), "100%");
  EXPECT_EQ(Text(kProgressPageId, kMessageLine1), "Success to Download.");
  EXPECT_EQ(Text(kProgressPageId, kMessageLine2), "press \"Back\" to upgrade other.");
  EXPECT_FALSE(Enabled(Button(kNextButton)));
  EXPECT_TRUE(dialogs_.Messages().empty());
  ASSERT_GE(box_.Flash().size(), image.size());
  EXPECT_TRUE(std::equal(image.begin(), image.end(), box_.Flash().begin()));
  EXPECT_TRUE(box_.Rebooted());

  Click(Button(kBackButton));
  EXPECT_TRUE(PageShown(kPortPageId));
  EXPECT_FALSE(PageShown(kProgressPageId));
  EXPECT_TRUE(Enabled(Button(kNextButton)));
  EXPECT_FALSE(Enabled(Button(kBackButton)));
  EXPECT_TRUE(Enabled(Control(kPortPageId, kDumpButton)));
}

TEST_F(WizardWindowTest, UploadsTheFlashIntoTheChosenFileThroughThePanel) {
  const auto path = dir_.Path() / "dump.abs";
  dialogs_.AnswerSave(path.string());
  Click(Control(kPortPageId, kDumpButton));
  EXPECT_FALSE(Enabled(Button(kNextButton)));
  EXPECT_FALSE(Visible(Control(kPortPageId, kDumpButton)));
  EXPECT_FALSE(Visible(Control(kPortPageId, kPortList)));
  EXPECT_TRUE(Visible(frame_->Page(kUploadPanelId)));
  const HWND finish = Control(kUploadPanelId, kFinishButton);
  ASSERT_TRUE(frame_->WaitFor([finish] { return Visible(finish); }))
      << dialogs_.Messages().size() << " messages";
  EXPECT_FALSE(Visible(Control(kUploadPanelId, kCancelButton)));
  EXPECT_EQ(BarPosition(Control(kUploadPanelId, kUploadBar)), 100);
  EXPECT_EQ(Text(kUploadPanelId, kUploadPercent), "100%");
  for (const int32_t step : {kOpenPortDone, kTestPortDone, kUploadDone, kSaveDone}) {
    EXPECT_TRUE(Visible(Control(kUploadPanelId, step))) << step;
    EXPECT_EQ(Text(kUploadPanelId, step), "Finished") << step;
  }
  EXPECT_TRUE(Visible(Control(kUploadPanelId, kSavedPathText)));
  EXPECT_EQ(Text(kUploadPanelId, kSavedPathText), "Saved to " + path.string());
  EXPECT_EQ(ReadBytes(path), box_.Flash());
  EXPECT_EQ(dialogs_.Filters(),
            std::vector<std::string>{std::string(kFlashFileFilter) + " ext=abs"});

  Click(finish);
  EXPECT_FALSE(Visible(frame_->Page(kUploadPanelId)));
  EXPECT_TRUE(Visible(Control(kPortPageId, kDumpButton)));
  EXPECT_TRUE(Visible(Control(kPortPageId, kPortList)));
  EXPECT_TRUE(Enabled(Button(kNextButton)));
}

// Opens the list's pop-up menu with a right-click notification, checks its items and picks the
// one with this command with the keyboard, as a user would.
void ChooseFromMenu(HWND list, int32_t command) {
  std::thread rightClick([list] { Notify(list, NM_RCLICK); });  // returns when the menu closes
  HWND menuWindow = nullptr;
  const bool opened = WaitUntil([&menuWindow] {
    menuWindow = FindWindowW(L"#32768", nullptr);
    return IsWindowVisible(menuWindow) != FALSE;
  });
  EXPECT_TRUE(opened);
  const auto menu = reinterpret_cast<HMENU>(SendMessageW(menuWindow, MN_GETHMENU, 0, 0));
  EXPECT_EQ(GetMenuItemCount(menu), static_cast<int>(kChunkMenu.size()));
  for (size_t position = 0; opened && position < kChunkMenu.size(); ++position) {
    wchar_t text[32] = {};
    GetMenuStringW(menu, static_cast<UINT>(position), text, 32, MF_BYPOSITION);
    EXPECT_EQ(std::wstring(text), Widen(kChunkMenu[position].text));
    EXPECT_EQ(GetMenuItemID(menu, static_cast<int>(position)),
              static_cast<UINT>(kChunkMenu[position].command));
    PostMessageW(menuWindow, WM_KEYDOWN, VK_DOWN, 0);
    if (kChunkMenu[position].command == command) {
      PostMessageW(menuWindow, WM_KEYDOWN, VK_RETURN, 0);
    }
  }
  rightClick.join();
}

// Single chunks: the list's double-click takes a file for the selected chunk, its menu's
// "Cancel Select" drops it again, and the download then needs a chunk with a file.
TEST_F(WizardWindowTest, ListItemsTakeAndDropTheirChunkFiles) {
  Connect();
  Click(Control(kChunkPageId, kUpdateAllBox));
  const HWND list = Control(kChunkPageId, kChunkList);
  EXPECT_TRUE(Enabled(list));
  EXPECT_FALSE(Enabled(Control(kChunkPageId, kBrowseButton)));

  const std::vector<uint8_t> image = UpgradeImage();
  WriteBytes(dir_.Path() / "new.abs", image);
  const std::string path = (dir_.Path() / "new.abs").string();
  dialogs_.AnswerOpen(path);
  SelectItem(list, 2);
  Notify(list, NM_DBLCLK);
  const std::string name = sim::DemoLayout()[2].name;
  EXPECT_EQ(ListText(list, 2), name + ":    " + path);
  EXPECT_EQ(ItemImage(list, 2), 1);

  ChooseFromMenu(list, kCancelSelectCommand);
  EXPECT_EQ(ListText(list, 2), name);
  EXPECT_EQ(ItemImage(list, 2), 0);
  Click(Button(kNextButton));
  EXPECT_TRUE(PageShown(kChunkPageId));
  const std::vector<MessageBoxText> messages = dialogs_.Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].text, "Please Select chunk file to Upgrade.");
}

// Closing the window in the middle of a download: the worker's calls that need the window are
// dropped, not waited for, so it stops at its next check and ends its job without the window
// (nothing burnt, the reboot sent, the port closed), and the program can end as soon as it has.
TEST_F(WizardWindowTest, ClosingDuringADownloadStopsItAndLetsTheProgramEnd) {
  const std::vector<uint8_t> before = box_.Flash();
  Connect();
  test_support::HeldBox held(target_);
  line_.SetTarget(&held);
  dialogs_.AnswerOpen((dir_.Path() / "new.abs").string());
  WriteBytes(dir_.Path() / "new.abs", UpgradeImage());
  Click(Control(kChunkPageId, kBrowseButton));
  Click(Button(kNextButton));
  ASSERT_TRUE(frame_->WaitFor([&held] { return held.Held(); }));

  Click(Button(kCancelButton));
  ASSERT_TRUE(frame_->WaitFor([this] { return frame_->Closed(); }));
  held.Release();
  EXPECT_TRUE(frame_->Wizard().FinishJobs(kJobStopLimit));
  EXPECT_EQ(box_.Flash(), before) << "nothing was burnt";
  // The error log is a text file: its lines end with CR LF on Windows.
  EXPECT_EQ(dir_.ReadFile(kErrorLogName),
            test_support::WindowsLines(
                test_support::ErrorBlock(OP_TRANSFERRAW, STEP_USER_OPERATE, RC_USER_CANCELED) +
                test_support::ErrorBlock(OP_REBOOT, STEP_SEND_COMMAND, RC_SEND_COMMAND_ERROR)));
  EXPECT_FALSE(line_.IsOpen());
  EXPECT_TRUE(dialogs_.Messages().empty()) << "no message reaches a closed window";

  // Nothing of the stopped job is left on the line: another window's connect succeeds on it.
  const std::unique_ptr<RunningFrame> second = OpenFrame();
  const HWND next = GetDlgItem(second->Frame(), kNextButton);
  Click(next);
  ASSERT_TRUE(second->WaitFor([next] { return Enabled(next); }));
  EXPECT_TRUE(Visible(second->Page(kChunkPageId)))
      << TextOf(second->Control(kPortPageId, kStatusLine2));
}

TEST_F(WizardWindowTest, APortThatDoesNotOpenIsExplainedUnderTheLists) {
  line_.RefuseOpen(ERROR_ACCESS_DENIED, "Access is denied.");
  Click(Button(kNextButton));
  ASSERT_TRUE(frame_->WaitFor([this] { return Enabled(Button(kNextButton)); }));
  EXPECT_EQ(Text(kPortPageId, kStatusLine1), "");
  EXPECT_EQ(Text(kPortPageId, kStatusLine2), "Open Serail Port Failed");
  EXPECT_TRUE(Visible(Control(kPortPageId, kOpenFailureText)));
  const std::string explanation = Text(kPortPageId, kOpenFailureText);
  // The device is COM1's own name, \\.\COM1, which the text does not repeat.
  EXPECT_EQ(explanation.rfind("COM1: Access is denied. \u2014 ", 0), 0u) << explanation;
  EXPECT_NE(explanation.find("another program holds the port"), std::string::npos);
}

class SilentBoxTest : public WizardWindowTest {
 protected:
  SilentBoxTest() : WizardWindowTest(SilentBox()) {}
};

TEST_F(SilentBoxTest, ConnectFailsWithTheRecordedTextAndThePortPageLive) {
  Click(Button(kNextButton));
  EXPECT_FALSE(Enabled(Control(kPortPageId, kDumpButton)));
  ASSERT_TRUE(frame_->WaitFor([this] { return Enabled(Button(kNextButton)); }));
  EXPECT_TRUE(PageShown(kPortPageId));
  EXPECT_TRUE(Enabled(Control(kPortPageId, kDumpButton)));
  // The connect is over; the port opened, so there is nothing to explain under the lists.
  EXPECT_EQ(Text(kPortPageId, kStatusLine1), "");
  EXPECT_EQ(Text(kPortPageId, kStatusLine2), "Test serial port " + std::string(100, '.'));
  EXPECT_FALSE(Visible(Control(kPortPageId, kOpenFailureText)));
  const std::vector<MessageBoxText> messages = dialogs_.Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].text,
            test_support::ErrorBlock(OP_COMTEST, STEP_CONNECT_STB, RC_TARGET_NOT_CONNECTED));
  EXPECT_EQ(messages[0].caption, "");
  EXPECT_EQ(messages[0].icon, MessageIcon::Warning);
}

TEST_F(SilentBoxTest, AnUploadMarksTheStepItFailedIn) {
  dialogs_.AnswerSave((dir_.Path() / "dump.abs").string());
  Click(Control(kPortPageId, kDumpButton));
  ASSERT_TRUE(frame_->WaitFor([this] { return !dialogs_.Messages().empty(); }));
  ASSERT_TRUE(frame_->WaitFor([this] { return Visible(Control(kUploadPanelId, kTestPortDone)); }));
  EXPECT_EQ(Text(kUploadPanelId, kOpenPortDone), "Finished");
  EXPECT_EQ(Text(kUploadPanelId, kTestPortDone), "Failed");
  EXPECT_FALSE(Visible(Control(kUploadPanelId, kSavedPathText)));
}

// A key as the keyboard gives it to the focused control; the frame's modal loop hands it to
// the dialog manager.
void PressKey(HWND focused, WPARAM key) {
  PostMessageW(focused, WM_KEYDOWN, key, 0);
}

struct KeyPage {
  const char* name;
  int32_t page;
  int32_t focused;  // a control of the page that is not a push button
};

class KeyTest : public WizardWindowTest, public testing::WithParamInterface<KeyPage> {
 protected:
  // Brings the frame to the page.
  void Reach(int32_t page) {
    if (page != kPortPageId) {
      Connect();
    }
    if (page == kProgressPageId) {
      Download(UpgradeImage());
    }
    ASSERT_TRUE(PageShown(page));
  }
};

TEST_P(KeyTest, EnterDoesNothingAndEscapeCloses) {
  const KeyPage& key = GetParam();
  Reach(key.page);
  const HWND focused = Control(key.page, key.focused);
  PressKey(focused, VK_RETURN);
  // Posted after the key, so handled after it: once the rate shows, Enter has been handled.
  PostMessageW(Control(kPortPageId, kBaudList), CB_SETCURSEL, 3, 0);
  ASSERT_TRUE(
      frame_->WaitFor([this] { return ListSelection(Control(kPortPageId, kBaudList)) == 3; }));
  EXPECT_FALSE(frame_->Closed());
  EXPECT_TRUE(PageShown(key.page));

  PressKey(focused, VK_ESCAPE);
  EXPECT_TRUE(frame_->WaitFor([this] { return frame_->Closed(); }));
}

INSTANTIATE_TEST_SUITE_P(EveryPage, KeyTest,
                         testing::Values(KeyPage{"port", kPortPageId, kPortList},
                                         KeyPage{"chunk", kChunkPageId, kImagePathField},
                                         KeyPage{"progress", kProgressPageId, kMessageLine1}),
                         [](const testing::TestParamInfo<KeyPage>& row) {
                           return std::string(row.param.name);
                         });

}  // namespace
}  // namespace win32_test
