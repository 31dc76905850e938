#pragma once

#include <QRect>
#include <QString>
#include <QWidget>
#include <optional>
#include <string>

namespace ui_test {

// "(x,y) WxH", for a failure's message.
std::string Describe(const QRect& rect);
// Where a widget lies in an ancestor.
QRect PlacedIn(const QWidget& widget, const QWidget& ancestor);
// The text a widget shows from its table, or none.
std::optional<QString> ShownText(const QWidget& widget);
// Expects text as wide and as high as the part of the widget that the style gives its text,
// measured in the widget's font (wrapped where the widget wraps).
void ExpectTextFits(const QWidget& widget, const QString& text, const std::string& where);

}  // namespace ui_test
