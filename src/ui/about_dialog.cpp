/*
 * Builds the About box as children of the dialog from its template, takes its caption from the
 * template and lets the OK button accept it.
 */
#include "ui/about_dialog.h"

#include <QPushButton>

#include "resources/dialog_templates.h"
#include "resources/resource_ids.h"

AboutDialog::AboutDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      controls_(kAboutTemplate, *this) {
  setWindowTitle(QString::fromLatin1(kAboutTemplate.caption));
  connect(&controls_.Get<QPushButton>(kOkButton), &QPushButton::clicked, this, &QDialog::accept);
}
