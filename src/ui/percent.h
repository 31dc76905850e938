#pragma once

#include <QLabel>
#include <QProgressBar>
#include <algorithm>
#include <cstdint>

#include "wizard/wizard_pages.h"

// A bar's position and its label, which reads the position as a decimal number and "%".
inline void ShowPercent(QProgressBar& bar, QLabel& label, int32_t percent) {
  bar.setValue(percent);
  label.setText(QString::fromStdString(PercentText(percent)));
}

// Widens a percentage label, sized in the table for its first text, so that "100%" is never
// cut in the desktop's font.
inline void MakeRoomForWidestPercent(QLabel& label) {
  const QString shown = label.text();
  label.setText(QString::fromStdString(PercentText(100)));
  label.resize(std::max(label.width(), label.sizeHint().width()), label.height());
  label.setText(shown);
}
