/*
 * Checks the conversion of dialog units to pixels, the widgets built from dialog templates, and
 * the translation of file-dialog filter strings into Qt name filters.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>
#include <array>

#include "resources/dialog_templates.h"
#include "resources/resource_ids.h"
#include "ui/dialog_builder.h"
#include "ui/qt_dialog_service.h"

namespace {

TEST(DialogUnits, ConvertWithTheFontsBaseUnits) {
  // Across: x * 6 / 4; down: y * 13 / 8, each truncated.
  EXPECT_EQ(ToPixels({202, 176, 40, 16}, {6, 13}), QRect(303, 286, 60, 26));
  // 95*7/4 = 166.25 gives 166; 13*15/8 = 24.375 gives 24; 171*7/4 = 299.25 gives 299; 9*15/8 =
  // 16.875 gives 16.
  EXPECT_EQ(ToPixels({95, 13, 171, 9}, {7, 15}), QRect(166, 24, 299, 16));
}

TEST(DialogUnits, BaseUnitsGrowWithTheFont) {
  QFont small = DialogFont(kFrameTemplate);
  QFont large = small;
  large.setPointSize(small.pointSize() * 2);
  const BaseUnits smallUnits = BaseUnitsOf(small);
  const BaseUnits largeUnits = BaseUnitsOf(large);
  EXPECT_GT(smallUnits.x, 0);
  // For this font a vertical base unit is longer than a horizontal one.
  EXPECT_GT(smallUnits.y, smallUnits.x);
  EXPECT_GT(largeUnits.x, smallUnits.x);
  EXPECT_GT(largeUnits.y, smallUnits.y);
}

TEST(DialogBuilder, FindsTheFrameButtonsByIdWithTheirConvertedGeometry) {
  QWidget host;
  const DialogControls controls(kFrameTemplate, host);
  const BaseUnits units = controls.Units();
  // The host is sized from the frame template's 292 by 194 dialog units.
  EXPECT_EQ(host.size(), QSize(292 * units.x / 4, 194 * units.y / 8));
  struct Case {
    int32_t id;
    const char* caption;
    QRect rect;
    bool enabled;
  };
  // Back starts disabled, and none of the three buttons is a default or auto-default button.
  const std::array cases = {
      Case{kCancelButton, "Exit", ToPixels({245, 176, 40, 16}, units), true},
      Case{kBackButton, "Back", ToPixels({159, 176, 40, 16}, units), false},
      Case{kNextButton, "Next", ToPixels({202, 176, 40, 16}, units), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    auto& button = controls.Get<QPushButton>(c.id);
    EXPECT_EQ(button.text(), QString::fromLatin1(c.caption));
    EXPECT_EQ(button.geometry(), c.rect);
    EXPECT_EQ(button.isEnabled(), c.enabled);
    EXPECT_FALSE(button.isDefault());
    EXPECT_FALSE(button.autoDefault());
  }
  // The frame's table has no status line, so Find returns null rather than a widget.
  EXPECT_EQ(controls.Find(kStatusLine1), nullptr);
}

TEST(DialogBuilder, AppliesTheStyleFlagsAndOffsetsByTheBorder) {
  constexpr std::array kControls = {
      ControlEntry{10, ControlKind::CheckBox, "Ticked", {0, 0, 40, 8}, kChecked | kDisabled},
      ControlEntry{11, ControlKind::TextField, "", {0, 10, 40, 12}, kReadOnly | kHidden},
      ControlEntry{12, ControlKind::PushButton, "ok", {0, 30, 40, 14}, kDefaultButton},
      ControlEntry{13, ControlKind::DropDownList, "", {0, 50, 40, 80}, kNoFlags},
  };
  const DialogTemplate dialog{1, "", kShellDialogFace, 8, 100, 140, kControls};
  QWidget host;
  // A border of two pixels shifts every control by (2, 2) and adds twice the border to the host, 4
  // pixels each way.
  const DialogControls controls(dialog, host, QPoint(2, 2));
  const auto& box = controls.Get<QCheckBox>(10);
  EXPECT_TRUE(box.isChecked());
  EXPECT_FALSE(box.isEnabled());
  EXPECT_EQ(box.pos(), QPoint(2, 2));
  const auto& field = controls.Get<QLineEdit>(11);
  EXPECT_TRUE(field.isReadOnly());
  EXPECT_TRUE(field.isHidden());
  EXPECT_TRUE(controls.Get<QPushButton>(12).isDefault());
  // A drop-down list's template height is its open list's; closed it is one line high.
  const auto& list = controls.Get<QComboBox>(13);
  EXPECT_EQ(list.width(), 40 * controls.Units().x / 4);
  EXPECT_LT(list.height(), 80 * controls.Units().y / 8);
  // 100 by 140 units in pixels, plus the border on both sides.
  EXPECT_EQ(host.size(), ToPixels({0, 0, 100, 140}, controls.Units()).size() + QSize(4, 4));
}

TEST(DialogBuilder, PagesFitAboveTheFrameButtons) {
  QWidget frame;
  QWidget page;
  const DialogControls frameControls(kFrameTemplate, frame);
  const DialogControls pageControls(kPortPageTemplate, page);
  const int buttonTop = frameControls.Get<QPushButton>(kNextButton).geometry().top();
  // A page laid out from its template ends at or above the top of Next, so it never covers the
  // frame's buttons.
  EXPECT_LE(page.height(), buttonTop);
  EXPECT_LE(page.width(), frame.width());
}

TEST(FileDialogFilters, BecomeQtNameFilters) {
  struct Case {
    const char* filter;
    QStringList expected;
  };
  // Each description|pattern pair becomes one filter with a space before the parenthesis. "*.*"
  // becomes "*", patterns split by ";" are joined by a space, and an empty string gives no
  // filters.
  const std::array cases = {
      Case{"binary File(*.abs) |*.abs|All File(*.*) |*.*|",
           {"binary File (*.abs)", "All File (*)"}},
      Case{"binary File(*.abs) |*.abs|binary File(*.bin) |*.bin|",
           {"binary File (*.abs)", "binary File (*.bin)"}},
      Case{"Images|*.png;*.jpg|", {"Images (*.png *.jpg)"}},
      Case{"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filter);
    EXPECT_EQ(ToQtNameFilters(c.filter), c.expected);
  }
}

}  // namespace
