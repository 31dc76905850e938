/*
 * Drives the real Qt dialogs behind QtDialogService and checks what each one shows and what its
 * answer returns. Each dialog test arms a ui_test::OnNextWindow watcher before calling a service
 * method, because that method blocks in the dialog's own event loop. The watcher's timer fires
 * inside that loop, inspects the window and closes it by clicking, accepting or rejecting. Seen()
 * then proves a window really opened. The FieldColumns tests lay the returned HTML out in a
 * QTextDocument and look at the resulting table.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <array>

#include "support/temp_dir.h"
#include "ui/qt_dialog_service.h"
#include "ui_test_support.h"

namespace {

// Each case pairs a MessageBoxText with the title and Qt icon the box must show. An empty caption
// gives the title "stbflash", None maps to NoIcon, and Error maps to Critical.
TEST(QtDialogService, MessageBoxesHaveOneOkButton) {
  struct Case {
    MessageBoxText message;
    const char* title;
    QMessageBox::Icon icon;
  };
  const std::array cases = {
      Case{
          {"Fail to Read setting.txt", "", MessageIcon::Warning}, "stbflash", QMessageBox::Warning},
      Case{{"Can not open serial port!", "Error", MessageIcon::None}, "Error", QMessageBox::NoIcon},
      Case{{"Can not open file!", "Error", MessageIcon::Error}, "Error", QMessageBox::Critical},
  };
  QtDialogService dialogs;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message.text);
    // The watcher is built before ShowMessage is called, because ShowMessage only returns once the
    // box has closed.
    const ui_test::OnNextWindow<QMessageBox> answer([&c](QMessageBox& box) {
      EXPECT_EQ(box.windowTitle(), c.title);
      EXPECT_EQ(box.text().toStdString(), c.message.text);
      EXPECT_EQ(box.icon(), c.icon);
      EXPECT_EQ(box.buttons().size(), 1);
      EXPECT_EQ(box.standardButtons(), QMessageBox::Ok);
      // This click is what ends the box's modal loop; without it, ShowMessage would never return.
      box.button(QMessageBox::Ok)->click();
    });
    dialogs.ShowMessage(c.message);
    EXPECT_TRUE(answer.Seen());
  }
}

// AskYesNo must return true for the Yes button and false for No, and the loop checks both.
TEST(QtDialogService, QuestionsHaveYesAndNoAndSayWhichWasClicked) {
  const MessageBoxText question{"Fail to Read setting.txt\n\nCreate it?", "", MessageIcon::Warning};
  QtDialogService dialogs;
  for (const auto& [clicked, answer] :
       {std::pair{QMessageBox::Yes, true}, std::pair{QMessageBox::No, false}}) {
    SCOPED_TRACE(answer);
    const ui_test::OnNextWindow<QMessageBox> click([clicked](QMessageBox& box) {
      EXPECT_EQ(box.windowTitle(), "stbflash");
      EXPECT_EQ(box.text(), "Fail to Read setting.txt\n\nCreate it?");
      EXPECT_EQ(box.icon(), QMessageBox::Warning);
      EXPECT_EQ(box.standardButtons(), QMessageBox::Yes | QMessageBox::No);
      box.button(clicked)->click();
    });
    EXPECT_EQ(dialogs.AskYesNo(question), answer);
    EXPECT_TRUE(click.Seen());
  }
}

// Field lines have the form "Name:" followed by one or two tabs and a value. Tab stops alone would
// not line the values up, so the test checks that every value starts at the same x position.
TEST(FieldColumns, PutsAFailuresValuesInOneColumnWhateverTheirTabs) {
  const std::string failure =
      "Module:\t\tcomtest\nOperate:\tConnect STB\nError:\t\tTime out <1 s> & more\nRemark:\t\t";
  const std::optional<QString> html = FieldColumns(failure);
  ASSERT_TRUE(html);
  QTextDocument document;
  document.setHtml(*html);
  // The value holds "<" and "&". Seeing it exactly once in the plain text shows that it was
  // escaped for HTML and not repeated.
  EXPECT_EQ(document.toPlainText().count(QStringLiteral("Time out <1 s> & more")), 1);
  ASSERT_EQ(document.rootFrame()->childFrames().size(), 1);
  auto* table = qobject_cast<QTextTable*>(document.rootFrame()->childFrames().constFirst());
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(table->rows(), 4);
  ASSERT_EQ(table->columns(), 2);
  // This measures the laid-out left edge of the first block in a row's value cell. The check is
  // equal edges, not equal text.
  const auto ValueLeft = [&](int row) {
    return document.documentLayout()
        ->blockBoundingRect(table->cellAt(row, 1).firstCursorPosition().block())
        .left();
  };
  for (int row = 1; row < 4; ++row) {
    EXPECT_EQ(ValueLeft(row), ValueLeft(0)) << row;
  }
  // "Operate:" is followed by only one tab, yet it splits into label and value just like the
  // two-tab rows.
  EXPECT_EQ(table->cellAt(1, 0).firstCursorPosition().block().text(), "Operate:");
  EXPECT_EQ(table->cellAt(1, 1).firstCursorPosition().block().text(), "Connect STB");
}

// Lines before and after the field block stay in the output as ordinary text. A message with no
// field lines at all gives nothing.
TEST(FieldColumns, KeepsTheLinesAroundTheFieldsAndLeavesPlainTextAlone) {
  const std::optional<QString> html =
      FieldColumns("Flash differs at 0x00001000\nModule:\t\tverify\n\nPress OK");
  ASSERT_TRUE(html);
  QTextDocument document;
  document.setHtml(*html);
  EXPECT_TRUE(document.toPlainText().startsWith(QStringLiteral("Flash differs at 0x00001000")));
  EXPECT_TRUE(document.toPlainText().endsWith(QStringLiteral("Press OK")));
  // This text contains a colon, but none followed by a tab, so it has no fields.
  EXPECT_FALSE(FieldColumns("Can not open serial port!\n\nCOM1 \u2192 /dev/ttyS0: reason"));
}

// The filter string "label |pattern|" becomes Qt name filters of the form "label (pattern)", and
// the first one is selected. defaultSuffix "abs" turns the typed "flash" into "flash.abs".
TEST(QtDialogService, SaveDialogAddsTheExtensionAndAsksBeforeOverwriting) {
  test_support::TempWorkDir dir;
  QtDialogService dialogs;
  const ui_test::OnNextWindow<QFileDialog> answer([&dir](QFileDialog& dialog) {
    EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptSave);
    EXPECT_TRUE(dialog.testOption(QFileDialog::DontUseNativeDialog));
    EXPECT_FALSE(dialog.testOption(QFileDialog::DontConfirmOverwrite));
    EXPECT_EQ(dialog.nameFilters(), QStringList({"binary File (*.abs)", "binary File (*.bin)"}));
    EXPECT_EQ(dialog.selectedNameFilter(), "binary File (*.abs)");
    EXPECT_EQ(dialog.defaultSuffix(), "abs");
    dialog.selectFile(QString::fromStdString((dir.Path() / "flash").string()));
    // The temp dir is new and empty, so flash.abs does not exist yet and no overwrite question
    // appears.
    QMetaObject::invokeMethod(&dialog, "accept");  // as the dialog's own button does
  });
  const auto path =
      dialogs.AskSaveFile("binary File(*.abs) |*.abs|binary File(*.bin) |*.bin|", "abs");
  EXPECT_TRUE(answer.Seen());
  ASSERT_TRUE(path.has_value());
  EXPECT_EQ(*path, (dir.Path() / "flash.abs").string());
}

// The "*.*" pattern shows up as "*" in the name filter, and rejecting the dialog gives nullopt.
TEST(QtDialogService, CancelledOpenDialogGivesNothing) {
  QtDialogService dialogs;
  const ui_test::OnNextWindow<QFileDialog> cancel([](QFileDialog& dialog) {
    EXPECT_EQ(dialog.windowTitle(), "Open");
    EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptOpen);
    EXPECT_EQ(dialog.fileMode(), QFileDialog::ExistingFile);
    EXPECT_EQ(dialog.nameFilters(), QStringList({"binary File (*.abs)", "All File (*)"}));
    dialog.reject();
  });
  EXPECT_FALSE(dialogs.AskOpenFile("binary File(*.abs) |*.abs|All File(*.*) |*.*|", "Open"));
  EXPECT_TRUE(cancel.Seen());
}

}  // namespace
