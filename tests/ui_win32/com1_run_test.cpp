// The wizard on COM1 through this system's serial driver, as the program opens it: run by the
// Linux suite wine_end_to_end_tests with the simulated box behind COM1, in a folder that holds
// setting.txt and the image new.abs. It writes the image with its bootloader, then dumps the
// flash into dump.abs; the Linux side compares both with the box's flash.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <filesystem>

#include "resources/resource_ids.h"
#include "ui_win32/wizard_frame.h"
#include "window_driver.h"

namespace win32_test {
namespace {

TEST(WizardOnCom1Test, WritesTheImageWithItsBootloaderThenDumpsTheFlash) {
  const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX),
                                      ICC_LISTVIEW_CLASSES | ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&controls);
  const std::filesystem::path folder = std::filesystem::current_path();
  ScriptedDialogs dialogs;
  dialogs.AnswerOpen((folder / "new.abs").string());
  dialogs.AnswerSave((folder / "dump.abs").string());
  // The port page's first choice: COM1 at 115200 bit/s.
  RunningFrame frame(WizardFrame::Create(dialogs));
  const HWND next = GetDlgItem(frame.Frame(), kNextButton);
  const HWND back = GetDlgItem(frame.Frame(), kBackButton);

  Click(next);
  ASSERT_TRUE(frame.WaitFor([&frame] { return Visible(frame.Page(kChunkPageId)); }))
      << TextOf(frame.Control(kPortPageId, kStatusLine2));
  Click(frame.Control(kChunkPageId, kBrowseButton));
  Click(frame.Control(kChunkPageId, kIncludeBootBox));
  Click(next);
  ASSERT_TRUE(frame.WaitFor([back] { return Enabled(back); }));
  EXPECT_EQ(TextOf(frame.Control(kProgressPageId, kMessageLine1)), "Success to Download.");
  EXPECT_EQ(BarPosition(frame.Control(kProgressPageId, kDownloadBar)), 100);
  EXPECT_EQ(BarPosition(frame.Control(kProgressPageId, kBurnBar)), 100);

  Click(back);
  Click(frame.Control(kPortPageId, kDumpButton));
  const HWND finish = frame.Control(kUploadPanelId, kFinishButton);
  ASSERT_TRUE(frame.WaitFor([finish] { return Visible(finish); }));
  EXPECT_EQ(TextOf(frame.Control(kUploadPanelId, kUploadPercent)), "100%");
  Click(finish);
  EXPECT_TRUE(dialogs.Messages().empty());
}

}  // namespace
}  // namespace win32_test
