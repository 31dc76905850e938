#pragma once

#include <QLabel>
#include <QProgressBar>
#include <cstdint>

#include "workflow/wizard_pages.h"

// A bar's position and its label, which reads the position as a decimal number and "%".
inline void ShowPercent(QProgressBar& bar, QLabel& label, int32_t percent) {
  bar.setValue(percent);
  label.setText(QString::fromStdString(PercentText(percent)));
}
