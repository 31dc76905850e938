// The wizard on COM1 through this system's serial driver, as the program opens it: run by the
// Linux suite wine_end_to_end_tests with the simulated box behind COM1, in a folder that holds
// setting.txt and the image new.abs. It writes the image with its bootloader, then dumps the
// flash into dump.abs; the Linux side compares both with the box's flash.
// The production window likewise on COM1 and COM2, a box behind each: it writes new.abs on both
// and reports into day.csv; the Linux side checks the boxes' flash and the report.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <filesystem>
#include <string>
#include <vector>

#include "image/settings.h"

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

TEST(ProductionOnTwoPortsTest, WritesTheImageOnBothBoxesUntilStopped) {
  UpgradeSettingsRecord settings;
  ASSERT_TRUE(LoadSettings(settings));
  ScriptedDialogs dialogs;
  RunningProduction window(
      dialogs, {{"COM1", "COM1", "", "", true}, {"COM2", "COM2", "", "", true}}, settings);
  ProductionWindow& view = window.View();
  TypeInto(window.Control(kProductionImageField), "new.abs");
  TypeInto(window.Control(kProductionReportField), "day.csv");
  ASSERT_TRUE(ChooseItem(window.Control(kProductionBaudList), "115200"));
  ASSERT_TRUE(ChooseItem(window.Control(kProductionParityList), "Even"));
  Click(window.Control(kProductionStart));
  EXPECT_FALSE(Enabled(window.Control(kProductionStart)));
  EXPECT_FALSE(Enabled(view.TileCheckBox(0)));
  EXPECT_FALSE(Enabled(window.Control(kProductionImageField)));

  const std::string done = TileText(TileState::Done, 0);
  ASSERT_TRUE(WaitUntil([&view, &done] {
    return TextOf(view.TileStateText(0)) == done && TextOf(view.TileStateText(1)) == done;
  })) << TextOf(window.Control(kProductionProblemText))
      << " / " << TextOf(view.TileStateText(0)) << ": " << TextOf(view.TileDetail(0)) << " / "
      << TextOf(view.TileStateText(1)) << ": " << TextOf(view.TileDetail(1));
  Click(window.Control(kProductionStop));
  ASSERT_TRUE(WaitUntil([&window] { return Enabled(window.Control(kProductionStart)); }));
  EXPECT_FALSE(Enabled(window.Control(kProductionStop)));
  for (const size_t port : {0U, 1U}) {
    EXPECT_EQ(TextOf(view.TileStateText(port)), done);
    EXPECT_EQ(TextOf(view.TileCounts(port)), "done 1  failed 0");
  }
  EXPECT_EQ(TextOf(window.Control(kProductionProblemText)), "");
}

}  // namespace
}  // namespace win32_test
