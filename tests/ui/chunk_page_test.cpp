/*
 * Drives the chunk page through its presenter, as a user would, on a target with four chunks. The
 * fixture writes setting.txt into a temporary working directory, loads it, wires the page to the
 * presenter, starts the presenter and fills the list. The dialogs are scripted: queued answers
 * stand in for the user, and the titles, filters and messages they record are checked afterwards.
 * The member order matters, because each member is built from those declared before it.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QWidget>
#include <array>
#include <string>
#include <vector>

#include "image/settings.h"
#include "resources/resource_ids.h"
#include "support/temp_dir.h"
#include "ui/chunk_page.h"
#include "ui_test_support.h"
#include "wizard/chunk_page_presenter.h"

namespace {

// The chunk page wired to its presenter, showing the four-chunk target with one chunk masked by
// setting.txt, its dialogs answered by the test.
class ChunkPageTest : public ::testing::Test {
 protected:
  ChunkPageTest() {
    // LoadSettings reads this file from the working directory, which the dir member has already
    // made the temporary one.
    dir.WriteFile("setting.txt", ui_test::SettingsText(1, "2FD0002,"));
    EXPECT_TRUE(LoadSettings(settings));
    page.Wire(presenter);
    presenter.Start();
    ShowTarget(ui_test::FourChunkTarget());
    host.show();
  }

  // Wraps the target in an otherwise default UpgradeJob; calling this again stands for a
  // reconnect.
  void ShowTarget(const TargetInfo& target) {
    UpgradeJob connected;
    connected.targetInfo = target;
    presenter.FillChunkList(connected);
  }
  QCheckBox& Box(int32_t id) { return page.Controls().Get<QCheckBox>(id); }
  QString ItemText(int position) { return page.List().topLevelItem(position)->text(0); }
  // Row 0 is the reference for "no file", so this only holds while row 0 has no file chosen. QIcon
  // has no equality, so the rendered 16-pixel images are compared.
  bool ItemHasFile(int position) {
    // The page symbol and the tick are different pictures.
    const QIcon shown = page.List().topLevelItem(position)->icon(0);
    const QIcon noFile = page.List().topLevelItem(0)->icon(0);
    return shown.pixmap(16).toImage() != noFile.pixmap(16).toImage();
  }
  // Chooses an entry of the item's context menu, which must open.
  void ChooseFromMenu(int position, const QString& entry) {
    // Armed before the right click, because the menu appears during the click and is answered
    // there.
    const ui_test::OnNextWindow<QMenu> choose(
        [&entry](QMenu& menu) { ui_test::ChooseEntry(menu, entry); });
    ui_test::RightClick(page.List(), ui_test::ItemCenter(page.List(), position));
    EXPECT_TRUE(choose.Seen()) << "no menu for item " << position;
  }

  // Declared first, so the working directory and user folders are redirected before settings load,
  // and restored only after every other member is gone.
  test_support::TempWorkDir dir;
  UpgradeSettingsRecord settings;
  QWidget host;
  ui_test::ScriptedDialogs dialogs;
  ChunkPage page{host};
  // Declared last, so the page, the dialogs and the settings it is given already exist.
  ChunkPagePresenter presenter{page, dialogs, settings};
};

TEST_F(ChunkPageTest, ListsUnmaskedChunksWithTheirEntryIndex) {
  auto& list = page.List();
  ASSERT_EQ(list.topLevelItemCount(), 3);
  // Entry 2 is the masked chunk, so row positions and entry indexes differ from row 2 on: row 2
  // holds entry 3. The entry index is kept in Qt::UserRole.
  const std::array<std::pair<const char*, int>, 3> expected = {
      std::pair{"boot", 0}, std::pair{"kernel", 1}, std::pair{"user", 3}};
  for (int position = 0; position < 3; ++position) {
    EXPECT_EQ(ItemText(position), expected[static_cast<size_t>(position)].first);
    EXPECT_EQ(list.topLevelItem(position)->data(0, Qt::UserRole).toInt(),
              expected[static_cast<size_t>(position)].second);
    EXPECT_FALSE(list.topLevelItem(position)->icon(0).isNull());
  }
  EXPECT_EQ(list.headerItem()->text(0), "Item");
  EXPECT_EQ(list.columnWidth(0), 330);
}

// Whole-image mode disables the chunk list and enables Browse and the bootloader box. Unticking
// the box swaps all three, and ticking it again swaps them back.
TEST_F(ChunkPageTest, StartsInWholeImageModeWhichTheBoxSwitches) {
  EXPECT_TRUE(Box(kUpdateAllBox).isChecked());
  EXPECT_FALSE(page.List().isEnabled());
  EXPECT_TRUE(page.Controls().Find(kBrowseButton)->isEnabled());
  EXPECT_TRUE(Box(kIncludeBootBox).isEnabled());
  EXPECT_FALSE(Box(kIncludeBootBox).isChecked());
  Box(kUpdateAllBox).click();
  EXPECT_FALSE(Box(kUpdateAllBox).isChecked());
  EXPECT_TRUE(page.List().isEnabled());
  EXPECT_FALSE(page.Controls().Find(kBrowseButton)->isEnabled());
  EXPECT_FALSE(Box(kIncludeBootBox).isEnabled());
  Box(kUpdateAllBox).click();
  EXPECT_FALSE(page.List().isEnabled());
  EXPECT_TRUE(page.Controls().Find(kBrowseButton)->isEnabled());
}

TEST_F(ChunkPageTest, BootloaderBoxFollowsTheSetting) {
  Box(kIncludeBootBox).click();
  ShowTarget(ui_test::FourChunkTarget());
  EXPECT_TRUE(Box(kIncludeBootBox).isVisible());
  EXPECT_TRUE(Box(kIncludeBootBox).isChecked()) << "the tick survives a reconnect";
  // With the option turned off, the next fill both hides the box and clears its tick.
  settings.includeBootOption = 0;
  ShowTarget(ui_test::FourChunkTarget());
  EXPECT_FALSE(Box(kIncludeBootBox).isVisible());
  EXPECT_FALSE(Box(kIncludeBootBox).isChecked());
}

TEST_F(ChunkPageTest, VerifyBoxStartsFromTheSettingsAndIsRemembered) {
  auto& verify = Box(kVerifyBox);
  EXPECT_FALSE(verify.isChecked());
  // The click writes verifyAfterBurn to setting.txt at once, so a fresh load sees it. A second
  // page built from the reloaded record shows the tick, and unticking it writes false.
  verify.click();
  UpgradeSettingsRecord reloaded;
  ASSERT_TRUE(LoadSettings(reloaded));
  EXPECT_TRUE(reloaded.verifyAfterBurn);

  ChunkPage remembering(host);
  ChunkPagePresenter remembered(remembering, dialogs, reloaded);
  remembering.Wire(remembered);
  remembered.Start();
  auto& shown = remembering.Controls().Get<QCheckBox>(kVerifyBox);
  EXPECT_TRUE(shown.isChecked());
  shown.click();
  ASSERT_TRUE(LoadSettings(reloaded));
  EXPECT_FALSE(reloaded.verifyAfterBurn);
}

TEST_F(ChunkPageTest, NoChunksKeepTheOldList) {
  // A default TargetInfo carries no chunks, and the three rows from the fixture stay.
  ShowTarget(TargetInfo{});
  EXPECT_EQ(page.List().topLevelItemCount(), 3);
  EXPECT_EQ(ItemText(1), "kernel");
}

TEST_F(ChunkPageTest, BrowseAsksForTheImageAndShowsItsPath) {
  dialogs.openAnswers.push_back("/tmp/new image.abs");
  page.Controls().Get<QPushButton>(kBrowseButton).click();
  EXPECT_EQ(dialogs.openFilters,
            std::vector<std::string>{"binary File(*.abs) |*.abs|All File(*.*) |*.*|"});
  EXPECT_EQ(page.Controls().Get<QLineEdit>(kImagePathField).text(), "/tmp/new image.abs");
  // A cancelled dialog keeps the path.
  page.Controls().Get<QPushButton>(kBrowseButton).click();
  EXPECT_EQ(page.Controls().Get<QLineEdit>(kImagePathField).text(), "/tmp/new image.abs");
  EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(ChunkPageTest, RightClickOffersTheChunkMenu) {
  // The list accepts clicks only after whole-image mode is switched off.
  Box(kUpdateAllBox).click();
  QStringList offered;
  const ui_test::OnNextWindow<QMenu> read([&offered](QMenu& menu) {
    offered = ui_test::EntryTexts(menu);
    menu.close();
  });
  ui_test::RightClick(page.List(), ui_test::ItemCenter(page.List(), 0));
  EXPECT_TRUE(read.Seen());
  EXPECT_EQ(offered, QStringList({"Open File", "Cancel Select"}));
  EXPECT_TRUE(dialogs.openTitles.empty()) << "a closed menu does nothing";
}

TEST_F(ChunkPageTest, ChosenChunkFileCanBeTakenBack) {
  Box(kUpdateAllBox).click();
  dir.WriteFile("kernel.bin", std::string(0x100, '\x5A'));
  const std::string path = (dir.Path() / "kernel.bin").string();
  dialogs.openAnswers.push_back(path);
  ChooseFromMenu(1, "Open File");
  EXPECT_EQ(dialogs.openTitles, std::vector<std::string>{"Open a file for chunk kernel"});
  EXPECT_EQ(dialogs.openFilters.back(), "All File(*.*) |*.*|");
  // The chosen path follows the chunk name after a colon and four spaces.
  EXPECT_EQ(ItemText(1).toStdString(), "kernel:    " + path);
  EXPECT_TRUE(ItemHasFile(1));
  EXPECT_EQ(ItemText(0), "boot");

  ChooseFromMenu(1, "Cancel Select");
  EXPECT_EQ(ItemText(1), "kernel");
  EXPECT_FALSE(ItemHasFile(1));
  // Cancel Select opens no dialog, so the single recorded title is still the one from Open File.
  EXPECT_EQ(dialogs.openTitles.size(), 1u);
}

TEST_F(ChunkPageTest, DoubleClickOpensTheChunksFile) {
  Box(kUpdateAllBox).click();
  ui_test::Click(page.List(), ui_test::ItemCenter(page.List(), 2), true);
  EXPECT_EQ(dialogs.openTitles, std::vector<std::string>{"Open a file for chunk user"});
}

TEST_F(ChunkPageTest, CancelledFileDialogChangesNothing) {
  Box(kUpdateAllBox).click();
  // No answer is queued, so the file dialog comes back cancelled.
  ChooseFromMenu(2, "Open File");
  EXPECT_EQ(dialogs.openTitles, std::vector<std::string>{"Open a file for chunk user"});
  EXPECT_EQ(ItemText(2), "user");
  EXPECT_FALSE(ItemHasFile(2));
  EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(ChunkPageTest, ARefusedFileIsToldAndNotTaken) {
  Box(kUpdateAllBox).click();
  // The file is never written, so opening it fails and the page reports it.
  dialogs.openAnswers.push_back((dir.Path() / "missing.bin").string());
  ChooseFromMenu(1, "Open File");
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].text, "Can not open file!");
  EXPECT_EQ(ItemText(1), "kernel");
  EXPECT_FALSE(ItemHasFile(1));
}

// A right click below the last item.
TEST_F(ChunkPageTest, MenuWithoutSelectedItemDoesNothing) {
  Box(kUpdateAllBox).click();
  const ui_test::OnNextWindow<QMenu> close([](QMenu& menu) { menu.close(); });
  // The viewport is at least five rows tall, as the last test checks, and holds three rows, so
  // this point lies below the last item.
  ui_test::RightClick(page.List(), QPoint(5, page.List().viewport()->height() - 2));
  EXPECT_EQ(page.SelectedItem(), -1);
  EXPECT_FALSE(close.Seen());
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
  EXPECT_TRUE(dialogs.openTitles.empty());
}

TEST_F(ChunkPageTest, ShowsFiveRowsAndARefillStartsAtTheFirst) {
  TargetInfo many{};
  many.chunkCount = 12;
  for (uint32_t index = 0; index < many.chunkCount; ++index) {
    const std::string name = "chunk" + std::to_string(index);
    // Twelve chunks with consecutive ids, more than the five rows the viewport shows.
    many.chunks[index] = ui_test::MakeChunk(0x01FE0001 + index, name.c_str(), 0x100);
  }
  auto& list = page.List();
  ShowTarget(many);
  const int rowHeight = list.visualItemRect(list.topLevelItem(0)).height();
  ASSERT_GT(rowHeight, 0);
  EXPECT_GE(list.viewport()->height(), 5 * rowHeight);

  list.scrollToItem(list.topLevelItem(11));
  // Scrolling to row 11 pushes row 0 above the viewport, so its top turns negative.
  ASSERT_LT(list.visualItemRect(list.topLevelItem(0)).top(), 0);
  ShowTarget(many);
  EXPECT_EQ(list.visualItemRect(list.topLevelItem(0)).top(), 0);
}

}  // namespace
