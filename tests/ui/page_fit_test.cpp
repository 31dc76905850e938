// The Qt wizard as it is laid out: each page and the upload panel inside the frame's room above
// its buttons, each control inside its page, and each text the wizard shows as wide and as high
// as the part of its widget that the style gives the text, measured in the widget's font.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>
#include <QString>
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "resources/resource_ids.h"
#include "support/later_texts.h"
#include "text_fit.h"
#include "ui_test_support.h"

namespace {

using PageFitTest = ui_test::WizardOnVirtualLine;
using ui_test::Describe;
using ui_test::ExpectTextFits;
using ui_test::PlacedIn;
using ui_test::ShownText;

// The pages, the upload panel and the frame, each with its table's controls.
struct Dialog {
  int32_t id;
  const QWidget& host;
  const DialogControls* controls;
};

std::vector<Dialog> Dialogs(UpgradeWizard& wizard) {
  return {{kPortPageId, wizard.Port(), &wizard.Port().Controls()},
          {kChunkPageId, wizard.Chunks(), &wizard.Chunks().Controls()},
          {kProgressPageId, wizard.Progress(), &wizard.Progress().Controls()},
          {kUploadPanelId, wizard.Port().Panel(), &wizard.Port().Panel().Controls()}};
}

// The controls a dialog built from its table (the upload panel is not one of its page's).
std::vector<const QWidget*> TableControls(const Dialog& dialog) {
  std::vector<const QWidget*> controls;
  for (const QWidget* child :
       dialog.host.findChildren<const QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (dynamic_cast<const UploadPanel*>(child) == nullptr) {
      controls.push_back(child);
    }
  }
  return controls;
}

// One font, so that a dialog unit is as long on every page as on the frame.
TEST_F(PageFitTest, TheFrameAndEveryPageShareOneFont) {
  for (const Dialog& dialog : Dialogs(*wizard)) {
    EXPECT_EQ(dialog.host.font(), wizard->font()) << dialog.id;
    EXPECT_EQ(dialog.controls->Units(), wizard->Port().Controls().Units()) << dialog.id;
  }
}

TEST_F(PageFitTest, EveryPageAndTheUploadPanelLieAboveTheFramesButtons) {
  QRect area = wizard->rect();
  for (const QPushButton* button :
       {&wizard->BackButton(), &wizard->NextButton(), &wizard->ExitButton()}) {
    area.setBottom(std::min(area.bottom(), button->geometry().top() - 1));
  }
  for (const Dialog& dialog : Dialogs(*wizard)) {
    const QRect placed = PlacedIn(dialog.host, *wizard);
    EXPECT_TRUE(area.contains(placed))
        << dialog.id << ": " << Describe(placed) << " outside " << Describe(area);
  }
}

TEST_F(PageFitTest, EveryControlLiesInsideItsPage) {
  for (const Dialog& dialog : Dialogs(*wizard)) {
    const QRect client = dialog.host.contentsRect();
    for (const QWidget* control : TableControls(dialog)) {
      EXPECT_TRUE(client.contains(control->geometry()))
          << dialog.id << ": " << control->metaObject()->className() << " "
          << ShownText(*control).value_or("").toStdString() << " at "
          << Describe(control->geometry()) << " outside " << Describe(client);
    }
  }
}

TEST_F(PageFitTest, EveryCaptionFitsItsControl) {
  std::vector<Dialog> hosts = Dialogs(*wizard);
  hosts.push_back({kFrameDialogId, *wizard, nullptr});
  for (const Dialog& dialog : hosts) {
    for (const QWidget* control : TableControls(dialog)) {
      if (const std::optional<QString> text = ShownText(*control)) {
        ExpectTextFits(*control, *text, std::to_string(dialog.id));
      }
    }
  }
}

// The texts the wizard puts into its controls while it runs, and the items of the drop-down
// lists, each in full in the closed list.
TEST_F(PageFitTest, EveryTextShownLaterFitsItsControl) {
  const std::vector<Dialog> hosts = Dialogs(*wizard);
  for (const test_support::LaterTexts& later : test_support::WizardLaterTexts()) {
    const std::string where = std::to_string(later.dialog) + "/" + std::to_string(later.control);
    const auto dialog = std::find_if(hosts.begin(), hosts.end(),
                                     [&later](const Dialog& d) { return d.id == later.dialog; });
    ASSERT_NE(dialog, hosts.end()) << where;
    const QWidget* control = dialog->controls->Find(later.control);
    ASSERT_NE(control, nullptr) << where;
    for (const std::string& text : later.texts) {
      ExpectTextFits(*control, QString::fromStdString(text), where);
    }
  }
  for (const int32_t id : {kPortList, kBaudList, kParityList}) {
    const auto& list = wizard->Port().Controls().Get<QComboBox>(id);
    QStringList items;
    for (int item = 0; item < list.count(); ++item) {
      items.push_back(list.itemText(item));
    }
    EXPECT_FALSE(items.empty()) << id;
    if (id == kBaudList) {
      items.push_back(QString::fromLatin1(test_support::kAutoRateText));
    }
    for (const QString& item : items) {
      ExpectTextFits(list, item, "list " + std::to_string(id));
    }
  }
}

}  // namespace
