#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <memory>

#include "image/settings.h"
#include "resources/resource_ids.h"
#include "support/temp_dir.h"
#include "ui/chunk_page.h"
#include "ui_test_support.h"

namespace {

class ChunkPageTest : public ::testing::Test {
 protected:
  ChunkPageTest() {
    page.FillChunkList(target.chunks, static_cast<int32_t>(target.chunkCount), {});
  }

  static UpgradeSettingsRecord Settings() {
    UpgradeSettingsRecord settings;
    settings.includeBootOption = 1;
    settings.maskedChunks[0] = ui_test::kMaskedChunkId;
    settings.maskedCount = 1;
    return settings;
  }

  QCheckBox& Box(int32_t id) { return page.Controls().Get<QCheckBox>(id); }
  QString ItemText(int position) { return page.List().topLevelItem(position)->text(0); }
  void SelectItem(int position) { page.List().setCurrentItem(page.List().topLevelItem(position)); }
  void UntickUpdateAll() { Box(kUpdateAllBox).click(); }
  std::string LastMessage() const {
    return dialogs.messages.empty() ? "" : dialogs.messages.back().text;
  }

  test_support::TempWorkDir dir;
  TargetInfo target = ui_test::FourChunkTarget();
  QWidget host;
  ui_test::ScriptedDialogs dialogs;
  UpgradeSettingsRecord settings = Settings();
  ChunkPage page{host, dialogs, settings};
};

TEST_F(ChunkPageTest, ListsUnmaskedChunksWithTheirEntryIndex) {
  auto& list = page.List();
  ASSERT_EQ(list.topLevelItemCount(), 3);
  const std::array<std::pair<const char*, int>, 3> expected = {
      std::pair{"boot", 0}, std::pair{"kernel", 1}, std::pair{"user", 3}};
  for (int position = 0; position < 3; ++position) {
    EXPECT_EQ(ItemText(position), expected[static_cast<size_t>(position)].first);
    EXPECT_EQ(list.topLevelItem(position)->data(0, Qt::UserRole).toInt(),
              expected[static_cast<size_t>(position)].second);
  }
  EXPECT_EQ(list.headerItem()->text(0), "Item");
  EXPECT_EQ(list.columnWidth(0), 330);
  EXPECT_EQ(page.Selections().size(), 4u);
}

TEST_F(ChunkPageTest, StartsInWholeImageMode) {
  EXPECT_TRUE(Box(kUpdateAllBox).isChecked());
  EXPECT_FALSE(page.List().isEnabled());
  EXPECT_TRUE(page.Controls().Find(kBrowseButton)->isEnabled());
  EXPECT_FALSE(Box(kIncludeBootBox).isChecked());
  UntickUpdateAll();
  EXPECT_TRUE(page.List().isEnabled());
  EXPECT_FALSE(page.Controls().Find(kBrowseButton)->isEnabled());
  EXPECT_FALSE(Box(kIncludeBootBox).isEnabled());
}

TEST_F(ChunkPageTest, BootloaderBoxFollowsTheSetting) {
  Box(kIncludeBootBox).setChecked(true);
  page.FillChunkList(target.chunks, 4, {});
  EXPECT_FALSE(Box(kIncludeBootBox).isHidden());
  EXPECT_TRUE(Box(kIncludeBootBox).isChecked());
  settings.includeBootOption = 0;
  page.FillChunkList(target.chunks, 4, {});
  EXPECT_TRUE(Box(kIncludeBootBox).isHidden());
  EXPECT_FALSE(Box(kIncludeBootBox).isChecked());
}

TEST_F(ChunkPageTest, VerifyBoxStartsFromTheSettingsAndIsRemembered) {
  dir.WriteFile("setting.txt", ui_test::SettingsText(1, ""));
  settings.verifyAfterBurn = true;
  ChunkPage remembering(host, dialogs, settings);
  auto& verify = remembering.Controls().Get<QCheckBox>(kVerifyBox);
  EXPECT_TRUE(verify.isChecked());
  EXPECT_TRUE(remembering.Choice().verifyAfterBurn);
  verify.click();
  EXPECT_FALSE(remembering.Choice().verifyAfterBurn);
  UpgradeSettingsRecord reloaded;
  ASSERT_TRUE(LoadSettings(reloaded));
  EXPECT_FALSE(reloaded.verifyAfterBurn);
  verify.click();
  ASSERT_TRUE(LoadSettings(reloaded));
  EXPECT_TRUE(reloaded.verifyAfterBurn);
}

TEST_F(ChunkPageTest, NoChunksKeepTheOldList) {
  EXPECT_FALSE(page.FillChunkList(target.chunks, 0, {}));
  EXPECT_EQ(page.List().topLevelItemCount(), 3);
  EXPECT_TRUE(page.Selections().empty());
}

TEST_F(ChunkPageTest, WholeImageNeedsAFile) {
  EXPECT_FALSE(page.ValidateSelection());
  EXPECT_EQ(LastMessage(), "Please Select bin file to Upgrade.");
  EXPECT_EQ(dialogs.messages.back().icon, MessageIcon::Warning);
  dialogs.openAnswers.push_back("/tmp/new image.abs");
  page.Controls().Get<QPushButton>(kBrowseButton).click();
  EXPECT_EQ(dialogs.openFilters.back(), "binary File(*.abs) |*.abs|All File(*.*) |*.*|");
  EXPECT_EQ(page.Controls().Get<QLineEdit>(kImagePathField).text(), "/tmp/new image.abs");
  EXPECT_TRUE(page.ValidateSelection());
  EXPECT_EQ(page.Choice().imagePath, "/tmp/new image.abs");
  EXPECT_TRUE(page.Choice().updateAllChunks);
  EXPECT_EQ(dialogs.messages.size(), 1u);
}

TEST_F(ChunkPageTest, ChosenChunkFileCanBeTakenBack) {
  UntickUpdateAll();
  EXPECT_FALSE(page.ValidateSelection());
  EXPECT_EQ(LastMessage(), "Please Select chunk file to Upgrade.");

  dir.WriteFile("kernel.bin", std::string(0x100, '\x5A'));
  const std::string path = (dir.Path() / "kernel.bin").string();
  dialogs.openAnswers.push_back(path);
  SelectItem(1);
  page.OnMenuCommand(kOpenFileCommand);
  EXPECT_EQ(ItemText(1).toStdString(), "kernel:    " + path);
  ASSERT_TRUE(page.Selections()[1].path.has_value());
  EXPECT_TRUE(page.ValidateSelection());
  EXPECT_FALSE(page.Choice().updateAllChunks);
  EXPECT_EQ(page.Choice().selections[1].path, path);

  page.OnMenuCommand(kCancelSelectCommand);
  EXPECT_EQ(ItemText(1), "kernel");
  EXPECT_FALSE(page.Selections()[1].path.has_value());
  EXPECT_EQ(page.Selections()[1].length, 0);
  EXPECT_FALSE(page.ValidateSelection());
  EXPECT_EQ(LastMessage(), "Please Select chunk file to Upgrade.");
}

TEST_F(ChunkPageTest, CancelledFileDialogChangesNothing) {
  UntickUpdateAll();
  SelectItem(2);
  page.OnOpenFile();
  EXPECT_EQ(dialogs.openTitles, std::vector<std::string>{"Open a file for chunk user"});
  EXPECT_EQ(ItemText(2), "user");
  EXPECT_FALSE(page.Selections()[3].path.has_value());
}

TEST_F(ChunkPageTest, ShowsFiveRowsAndARefillStartsAtTheFirst) {
  TargetInfo many{};
  many.chunkCount = 12;
  for (uint32_t index = 0; index < many.chunkCount; ++index) {
    const std::string name = "chunk" + std::to_string(index);
    many.chunks[index] = ui_test::MakeChunk(0x01FE0001 + index, name.c_str(), 0x100);
  }
  host.show();
  auto& list = page.List();
  page.FillChunkList(many.chunks, static_cast<int32_t>(many.chunkCount), {});
  const int rowHeight = list.visualItemRect(list.topLevelItem(0)).height();
  ASSERT_GT(rowHeight, 0);
  EXPECT_GE(list.viewport()->height(), 5 * rowHeight);

  list.scrollToItem(list.topLevelItem(11));
  ASSERT_LT(list.visualItemRect(list.topLevelItem(0)).top(), 0);
  page.FillChunkList(many.chunks, static_cast<int32_t>(many.chunkCount), {});
  EXPECT_EQ(list.visualItemRect(list.topLevelItem(0)).top(), 0);
}

TEST_F(ChunkPageTest, RightClickOffersTheChunkMenu) {
  SelectItem(0);
  QStringList offered;
  QTimer::singleShot(0, [&offered] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    for (const QAction* action : menu->actions()) {
      offered << action->text();
    }
    menu->close();
  });
  emit page.List().customContextMenuRequested(QPoint(5, 5));
  EXPECT_EQ(offered, QStringList({"Open File", "Cancel Select"}));
}

TEST_F(ChunkPageTest, MenuWithoutSelectedItemDoesNothing) {
  EXPECT_EQ(page.SelectedItem(), -1);
  page.OnMenuCommand(kOpenFileCommand);
  EXPECT_TRUE(dialogs.openFilters.empty());
}

}  // namespace
