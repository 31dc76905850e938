#pragma once

#include <QFont>
#include <QPoint>
#include <QRect>
#include <QWidget>
#include <cstdint>
#include <map>

#include "resources/dialog_template.h"

// A font's dialog base units: its average character width and its height, in pixels.
struct BaseUnits {
  int32_t x;
  int32_t y;
  bool operator==(const BaseUnits&) const = default;
};

BaseUnits BaseUnitsOf(const QFont& font);
// Dialog units to pixels: x * baseUnitX / 4 across, y * baseUnitY / 8 down.
QRect ToPixels(const DialogRect& rect, BaseUnits units);
// The font a template names.
QFont DialogFont(const DialogTemplate& dialog);

// The controls of one template, built as children of a host widget, found by their ids.
class DialogControls {
 public:
  // Builds every control of the template into host, offset by origin (the host's border),
  // and gives host the template's font and size.
  DialogControls(const DialogTemplate& dialog, QWidget& host, QPoint origin = {});

  // The control with this id, or null when the template has none.
  QWidget* Find(int32_t id) const;
  // The control with this id, which the template must define with a widget of type W.
  template <class W>
  W& Get(int32_t id) const {
    auto* control = qobject_cast<W*>(Find(id));
    if (control == nullptr) {
      MissingControl(id);
    }
    return *control;
  }

  BaseUnits Units() const { return units_; }

 private:
  [[noreturn]] static void MissingControl(int32_t id);

  BaseUnits units_;
  std::map<int32_t, QWidget*> controls_;
};

class QFrame;
// Gives a page the sunken edge of a child window's client edge; returns where its client area,
// and so its controls, begin.
QPoint SinkPage(QFrame& page);
