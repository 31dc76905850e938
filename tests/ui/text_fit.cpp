/*
 * Helpers for layout tests that check whether a widget's text fits the room it is given. TextRoom
 * asks the widget's style where text goes on push buttons, check boxes and combo boxes, and uses
 * the contents rect for anything else. ExpectTextFits measures the text in the widget's font and
 * compares both sides against that room. ShownText decides which text a widget offers for the
 * check.
 */
#include "text_fit.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>

namespace ui_test {
namespace {

// The part of a widget the style gives its text.
QRect TextRoom(const QWidget& widget) {
  // The option is filled from the widget's state and text, so the style computes the same contents
  // rect it would use when painting.
  if (const auto* button = qobject_cast<const QPushButton*>(&widget)) {
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    return button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
  }
  if (const auto* box = qobject_cast<const QCheckBox*>(&widget)) {
    QStyleOptionButton option;
    option.initFrom(box);
    option.text = box->text();
    return box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box);
  }
  if (const auto* list = qobject_cast<const QComboBox*>(&widget)) {
    QStyleOptionComboBox option;
    option.initFrom(list);
    // The box is measured as non-editable, with its edit-field rect taken as the text room.
    option.editable = false;
    option.frame = list->hasFrame();
    return list->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField,
                                         list);
  }
  return widget.contentsRect();
}

bool Wraps(const QWidget& widget) {
  const auto* label = qobject_cast<const QLabel*>(&widget);
  return label != nullptr && label->wordWrap();
}

}  // namespace

std::string Describe(const QRect& rect) {
  return QString("(%1,%2) %3x%4")
      .arg(rect.left())
      .arg(rect.top())
      .arg(rect.width())
      .arg(rect.height())
      .toStdString();
}

QRect PlacedIn(const QWidget& widget, const QWidget& ancestor) {
  return QRect(widget.mapTo(&ancestor, QPoint(0, 0)), widget.size());
}

void ExpectTextFits(const QWidget& widget, const QString& text, const std::string& where) {
  const QRect room = TextRoom(widget);
  const QFontMetrics metrics(widget.font());
  // A word-wrapping label breaks lines at the room's width, so mostly its height can overflow.
  // Text containing newlines is measured as a block of lines. Any other text is measured as one
  // line: its advance width and the font's height.
  const QSize size =
      Wraps(widget)
          ? metrics.boundingRect(QRect(0, 0, room.width(), 0), Qt::TextWordWrap, text).size()
      : text.contains(QLatin1Char('\n')) ? metrics.size(0, text)
                                         : QSize(metrics.horizontalAdvance(text), metrics.height());
  EXPECT_LE(size.width(), room.width()) << where << " \"" << text.toStdString() << "\"";
  if (qobject_cast<const QComboBox*>(&widget) == nullptr) {  // as high as its font needs
    EXPECT_LE(size.height(), room.height()) << where << " \"" << text.toStdString() << "\"";
  }
}

// A label that shows a pixmap or has empty text yields nothing, while any QAbstractButton yields
// its text, even when that text is empty.
std::optional<QString> ShownText(const QWidget& widget) {
  if (const auto* label = qobject_cast<const QLabel*>(&widget);
      label != nullptr && label->pixmap().isNull() && !label->text().isEmpty()) {
    return label->text();
  }
  if (const auto* button = qobject_cast<const QAbstractButton*>(&widget)) {
    return button->text();
  }
  return std::nullopt;
}

}  // namespace ui_test
