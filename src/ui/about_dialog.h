#pragma once

#include <QDialog>

#include "ui/dialog_builder.h"

// The About box: the tool's icon, name and version, and "ok".
class AboutDialog final : public QDialog {
 public:
  explicit AboutDialog(QWidget* parent);

  const DialogControls& Controls() const { return controls_; }

 private:
  DialogControls controls_;
};
